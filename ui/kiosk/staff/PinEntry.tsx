import { useState } from 'react';
import type { PinChoice } from './useOwnSettings';

const PAD = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'Sil', '0'];

/**
 * The kiosk's staff PIN: only whether the kiosk and the store have one is known here; the PINs stay
 * in the core. A new one is typed and goes with the next save, or the kiosk takes the store's.
 */
export function PinEntry({ own, store, choice, onChoose }: { own: boolean; store: boolean; choice: PinChoice; onChoose: (pin: PinChoice) => void }) {
  const [typing, setTyping] = useState<string | null>(null);
  const state =
    choice.kind === 'new' ? 'Yeni PIN kaydedilecek' : choice.kind === 'store' || !own ? `Şubenin PIN'i${store ? '' : ': yok'}` : 'Bu kioskun kendi PIN\'i var';

  if (typing === null)
    return (
      <div className="s-field">
        <span>
          {choice.kind === 'new' ? '•'.repeat(choice.pin.length) : own || store ? '••••' : 'yok'}
          <small>{state} (4–8 rakam). Şubenin PIN'i: {store ? '••••' : 'yok'}</small>
        </span>
        <button type="button" className="s-button" onClick={() => setTyping('')}>
          Değiştir
        </button>
      </div>
    );
  const press = (key: string) => setTyping((held) => (key === 'Sil' ? (held ?? '').slice(0, -1) : (held ?? '').length < 8 ? (held ?? '') + key : held));
  return (
    <div className="s-pin-entry">
      <div className="s-dots" aria-label={`${typing.length} rakam girildi`}>
        {typing.length === 0 ? 'Yeni PIN' : '•'.repeat(typing.length)}
      </div>
      <div className="s-digits">
        {PAD.map((key) => (
          <button key={key} type="button" className="s-key s-key-small" onClick={() => press(key)}>
            {key}
          </button>
        ))}
      </div>
      <div className="s-chips">
        <button type="button" className="s-button" onClick={() => setTyping(null)}>
          Vazgeç
        </button>
        {own && (
          <button
            type="button"
            className="s-button"
            onClick={() => {
              onChoose({ kind: 'store' });
              setTyping(null);
            }}
          >
            Şubeninkini kullan
          </button>
        )}
        <button
          type="button"
          className="s-button s-primary"
          disabled={typing.length < 4}
          onClick={() => {
            onChoose({ kind: 'new', pin: typing });
            setTyping(null);
          }}
        >
          Tamam
        </button>
      </div>
      <p className="s-hint">Yeni PIN alttaki "Kaydet" ile geçerli olur. Unutmayın: PIN'i unutan, panelden Şube ayarları sayfasında görebilir.</p>
    </div>
  );
}
