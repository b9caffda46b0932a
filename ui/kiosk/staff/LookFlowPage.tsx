import { useState, type ChangeEvent } from 'react';
import { useKiosk } from '../KioskContext';
import { pictureAsJpeg } from './pictureUpload';
import { PinEntry } from './PinEntry';
import { useOwnSettings, type Look } from './useOwnSettings';

const PAYMENT_WAYS: [string, string, string][] = [
  ['CARD', 'Kart', 'Kredi ve banka kartı, yazarkasada'],
  ['MEAL_CARD', 'Yemek kartı', 'Multinet, Pluxee, Edenred, Setcard…'],
  ['COUNTER', 'Kasada öde', 'Müşteri QR fişini kasaya götürür'],
  ['CASH', 'Nakit (test)', 'Satış yazarkasada nakit kapanır; kart çalışmadan denemek için'],
];
const MODES: [string, string][] = [
  ['OFF', 'Sorulmaz'],
  ['OPTIONAL', 'İsteğe bağlı'],
  ['REQUIRED', 'Zorunlu'],
];
const TENT_MODES: [string, string][] = [
  ['OFF', 'Kapalı'],
  ['OPTIONAL', 'İsteğe bağlı'],
  ['REQUIRED', 'Zorunlu'],
];

/** This kiosk's own look and flow, kept on the hub; values equal to the store's follow the store. */
export function LookFlowPage() {
  const { api, picture } = useKiosk();
  const own = useOwnSettings(api);
  const [uploadError, setUploadError] = useState<string | null>(null);
  const { look, flow, loaded, dispatch } = own;

  if (own.failure) return <p className="s-error">{own.failure}</p>;
  if (!loaded || !look) return <p className="s-hint">Ayarlar okunuyor…</p>;

  const setLook = (change: Partial<Look>) => dispatch({ type: 'look', look: { ...look, ...change } });
  const storeFlow = (key: string) => (loaded.flow as Record<string, { store: unknown }>)[key]?.store;
  const candidates = [...new Set([...own.uploaded, ...(loaded.library as string[]), ...look.slides])];
  const togglePicture = (url: string) => setLook({ slides: look.slides.includes(url) ? look.slides.filter((s) => s !== url) : [...look.slides, url] });
  const togglePayment = (way: string) => {
    const on = look.payments.includes(way);
    if (on && look.payments.length === 1) return;
    setLook({ payments: on ? look.payments.filter((p) => p !== way) : [...look.payments, way] });
  };
  const chooseFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    setUploadError(null);
    const data = await pictureAsJpeg(file);
    if (!data) return setUploadError('Görsel işlenemedi.');
    await own.upload(data);
  };
  const footer = String(flow['kiosk.slip_footer'] ?? '').split('\n');
  const setFooter = (index: number, text: string) => {
    const lines = [0, 1, 2, 3].map((i) => (i === index ? text : (footer[i] ?? '')));
    while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    dispatch({ type: 'flow', key: 'kiosk.slip_footer', value: lines.join('\n') });
  };

  return (
    <div className="s-settings-page">
      <section className="s-card">
        <h3>
          Karşılama görselleri <span className="s-badge">{look.slides.length > 0 ? `${look.slides.length} seçili` : 'Görselsiz karşılama'}</span>
        </h3>
        {candidates.length === 0 && <p className="s-hint">Henüz görsel yok: "+ Görsel yükle" ile ekleyin. Dikey görseller en iyi sonucu verir (1080 × 1160).</p>}
        <div className="s-pictures">
          {candidates.map((url) => {
            const index = look.slides.indexOf(url);
            return (
              <button key={url} type="button" className={`s-picture${index >= 0 ? ' s-picture-on' : ''}`} aria-pressed={index >= 0} onClick={() => togglePicture(url)}>
                <img src={picture(url) ?? url} alt="" />
                {index >= 0 && <span className="s-picture-order">{index + 1}</span>}
              </button>
            );
          })}
          <label className="s-picture s-upload">
            + Görsel yükle
            <input type="file" accept="image/jpeg,image/png,image/webp" onChange={(e) => void chooseFile(e)} />
          </label>
        </div>
        {uploadError && <p className="s-error">{uploadError}</p>}
        <Stepper label="Her görsel ekranda" value={look.slideSeconds} min={3} max={60} step={1} onChange={(v) => setLook({ slideSeconds: v })} />
      </section>

      <section className="s-card">
        <h3>Ödeme yolları</h3>
        <p className="s-hint">Bu kioskta müşteriye sunulanlar. En az biri açık kalır.</p>
        {PAYMENT_WAYS.map(([way, label, hint]) => (
          <button key={way} type="button" role="switch" aria-checked={look.payments.includes(way)} className="s-list-row" onClick={() => togglePayment(way)}>
            <span>
              {label}
              <small>{hint}</small>
            </span>
            <span className={look.payments.includes(way) ? 's-on' : 's-off'}>{look.payments.includes(way) ? 'Açık' : 'Kapalı'}</span>
          </button>
        ))}
      </section>

      <section className="s-card">
        <h3>Akış</h3>
        <p className="s-hint">Bu kioskun kullanımına göre; boş bırakılan şubenin ayarıdır.</p>
        <Stepper
          label="Boşta başa dönme"
          hint={`Şube: ${String(storeFlow('kiosk.idle_reset_seconds'))} sn`}
          value={Number(flow['kiosk.idle_reset_seconds'])}
          min={20}
          max={600}
          step={10}
          onChange={(v) => dispatch({ type: 'flow', key: 'kiosk.idle_reset_seconds', value: v })}
        />
        <Stepper
          label="Teşekkür ekranı"
          value={Number(flow['kiosk.success_seconds'])}
          min={3}
          max={60}
          step={1}
          onChange={(v) => dispatch({ type: 'flow', key: 'kiosk.success_seconds', value: v })}
        />
        <Choice label="Müşteri adı" options={MODES} value={String(flow['kiosk.pickup_name_mode'])} onChange={(v) => dispatch({ type: 'flow', key: 'kiosk.pickup_name_mode', value: v })} />
        <Choice label="Masa numaratörü" options={TENT_MODES} value={String(flow['kiosk.table_tent'])} onChange={(v) => dispatch({ type: 'flow', key: 'kiosk.table_tent', value: v })} />
      </section>

      <section className="s-card">
        <h3>Fiş altı yazısı</h3>
        {[0, 1, 2, 3].map((i) => (
          <input key={i} className="s-input" maxLength={42} placeholder={i === 0 ? 'Afiyet olsun' : ''} value={footer[i] ?? ''} aria-label={`Fiş altı satır ${i + 1}`} onChange={(e) => setFooter(i, e.target.value)} />
        ))}
      </section>

      <section className="s-card">
        <h3>Personel PIN'i</h3>
        <PinEntry own={loaded.pin.own} store={loaded.pin.store} choice={own.pin} onChoose={(pin) => dispatch({ type: 'pin', pin })} />
      </section>

      {(own.changed || own.result) && (
        <div className="s-savebar" role="region" aria-label="Kaydet">
          <span>{own.result ?? 'Kaydedilmemiş değişiklik var.'}</span>
          <button type="button" className="s-button" onClick={() => dispatch({ type: 'storeValues' })}>
            Şubeninkine dön
          </button>
          <button type="button" className="s-button" onClick={() => dispatch({ type: 'reset' })}>
            Vazgeç
          </button>
          <button type="button" className="s-button s-primary" disabled={!own.changed} onClick={() => void own.save()}>
            Kaydet
          </button>
        </div>
      )}
      <p className="s-hint">
        Bu sayfadakiler yalnız bu kioska özeldir ve burada ayarlanır; kiosk değişse de aynı ayarla açılır. Yalnız logo, marka rengi ve diller bütün kiosklarda ortaktır; onlar panelde (Kiosk görünümü) değişir.
      </p>
    </div>
  );
}

function Stepper({ label, hint, value, min, max, step, onChange }: { label: string; hint?: string; value: number; min: number; max: number; step: number; onChange: (v: number) => void }) {
  const clamp = (v: number) => Math.min(max, Math.max(min, v));
  return (
    <div className="s-field">
      <span>
        {label}
        {hint && <small>{hint}</small>}
      </span>
      <div className="s-stepper">
        <button type="button" className="s-key s-key-small" aria-label={`${label} azalt`} onClick={() => onChange(clamp(value - step))}>
          −
        </button>
        <output aria-label={label}>{value} sn</output>
        <button type="button" className="s-key s-key-small" aria-label={`${label} artır`} onClick={() => onChange(clamp(value + step))}>
          +
        </button>
      </div>
    </div>
  );
}

function Choice({ label, options, value, onChange }: { label: string; options: [string, string][]; value: string; onChange: (v: string) => void }) {
  return (
    <div className="s-field" role="radiogroup" aria-label={label}>
      <span>{label}</span>
      <div className="s-chips">
        {options.map(([key, text]) => (
          <button key={key} type="button" role="radio" aria-checked={value === key} className={`s-chip${value === key ? ' s-chip-on' : ''}`} onClick={() => onChange(key)}>
            {text}
          </button>
        ))}
      </div>
    </div>
  );
}
