import type { KitchenStation } from '../common/api.gen';

export interface Choice {
  view: 'station' | 'expo';
  station: string | null;
}

/** "Which station is this screen?": one button per station of the hub, and the pass. */
export function StationPicker({ stations, pick }: { stations: KitchenStation[] | null; pick: (choice: Choice) => void }) {
  const screens = stations?.filter((station) => !station.printerOnly) ?? [];
  return (
    <main className="k-picker">
      <h1>Bu ekran hangi istasyon?</h1>
      {stations === null && <p className="k-muted">Hub'dan istasyonlar alınıyor…</p>}
      {stations !== null && screens.length === 0 && <p className="k-muted">Hub istasyon listesi göndermedi; menüyü bir kez yayınlayın.</p>}
      <div className="k-picks">
        {(stations ?? []).map((station) => (
          <button key={station.id} type="button" onClick={() => pick({ view: 'station', station: station.id })}>
            {station.name}
          </button>
        ))}
        <button type="button" className="k-pick-expo" onClick={() => pick({ view: 'expo', station: null })}>
          Expo · teslim
        </button>
      </div>
    </main>
  );
}

/** A station whose tickets go only to its printer. */
export function PrinterOnlyPage({ name, pick }: { name: string; pick: (choice: Choice) => void }) {
  return (
    <main className="k-picker">
      <h1>{name || 'İstasyon'}: yalnız yazıcı</h1>
      <p className="k-muted">
        Bu istasyonun siparişleri ekrana değil fiş yazıcısına gidiyor (kasa → Ayarlar → Şube ayarları → Yazıcılar ve istasyonlar).
      </p>
      <div className="k-picks">
        <button type="button" onClick={() => pick({ view: 'station', station: null })}>
          Başka istasyon seç
        </button>
      </div>
    </main>
  );
}
