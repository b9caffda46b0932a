import { useState } from 'react';
import { useKiosk } from '../KioskContext';
import { BridgePage } from './BridgePage';
import { FiscalPage, PrinterPage } from './HardwarePages';
import { LookFlowPage } from './LookFlowPage';
import { PowerMenu } from './PowerMenu';
import { StaffPage } from './StaffPage';
import { useHardware } from './useHardware';

type Part = 'look' | 'fiscal' | 'printer' | 'bridge';
const NAV: [string, [Part, string, string][]][] = [
  ['Bu kiosk', [['look', 'Görünüm ve akış', 'Görseller, ödeme yolları, süreler']]],
  [
    'Donanım',
    [
      ['fiscal', 'Yazarkasa', 'Pavo ya da Inpos, kiosk modu, belge'],
      ['printer', 'Fiş yazıcısı', 'Mağaza yazıcısı ya da bu bilgisayarınki'],
      ['bridge', 'Donanım köprüsü', 'Yazarkasa ve yazıcıya bağlantı'],
    ],
  ],
];

/** The kiosk's own settings: look and flow on the hub, hardware on this device, and power. */
export function SettingsPage() {
  const { api } = useKiosk();
  const [part, setPart] = useState<Part>('look');
  const hardware = useHardware(api);

  return (
    <StaffPage title="Ayarlar">
      <div className="s-settings">
        <nav className="s-nav">
          {NAV.map(([group, parts]) => (
            <div key={group}>
              <h3>{group}</h3>
              {parts.map(([key, title, hint]) => (
                <button key={key} type="button" className={`s-nav-item${part === key ? ' s-nav-on' : ''}`} onClick={() => setPart(key)}>
                  <strong>{title}</strong>
                  <small>{hint}</small>
                </button>
              ))}
            </div>
          ))}
          <PowerMenu />
        </nav>
        <div className="s-settings-body">
          {part === 'look' && <LookFlowPage />}
          {part !== 'look' && hardware.failure && <p className="s-error">{hardware.failure}</p>}
          {part !== 'look' && hardware.edited && (
            <>
              {part === 'fiscal' && <FiscalPage hardware={hardware.edited} change={hardware.change} />}
              {part === 'printer' && <PrinterPage hardware={hardware.edited} change={hardware.change} />}
              {part === 'bridge' && <BridgePage hardware={hardware.edited} change={hardware.change} />}
            </>
          )}
          {hardware.changed && (
            <div className="s-savebar" role="region" aria-label="Donanım ayarı">
              <span>Donanım ayarı değişti. Kaydedince kiosk yeniden başlar.</span>
              <button type="button" className="s-button" onClick={hardware.discard}>
                Vazgeç
              </button>
              <button type="button" className="s-button s-primary" onClick={() => void hardware.saveAndRestart()}>
                Kaydet ve yeniden başlat
              </button>
            </div>
          )}
        </div>
      </div>
    </StaffPage>
  );
}
