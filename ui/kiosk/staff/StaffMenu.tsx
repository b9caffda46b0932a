import { useKiosk } from '../KioskContext';
import { useStaff } from './StaffContext';
import type { Section, StaffView } from './useStaffArea';

interface Tile {
  title: string;
  hint: string;
  section: Section;
  open: StaffView | 'x-report';
  danger?: boolean;
}

const WHO: Record<Section, string> = { reports: 'kasiyer ya da müdür', refund: 'müdür', menu: 'müdür', settings: 'müdür' };

function groups(pavo: boolean): [string, Tile[]][] {
  const day: Tile[] = [
    { title: 'Satış raporu', hint: 'Bugün ve önceki günler; yazdır', section: 'reports', open: { name: 'report' } },
    { title: 'X raporu', hint: 'Yazarkasanın ara raporu (gün kapanmaz)', section: 'reports', open: 'x-report' },
    { title: 'Gün sonu (Z raporu)', hint: 'Yazarkasa Z + gün sonu raporu ve mutabakat', section: 'reports', open: { name: 'z-confirm' }, danger: true },
  ];
  if (pavo) day.push({ title: 'Yazarkasa raporları', hint: 'Pavo Z ve X raporları, satış özeti; yazdır', section: 'reports', open: { name: 'fiscal-reports' } });
  return [
    ['Gün', day],
    [
      'Satış',
      [
        { title: 'İade', hint: 'Bu kioskun satışından ürün iadesi', section: 'refund', open: { name: 'refunds' } },
        { title: 'Menü', hint: 'Kioskta gösterilen kategoriler, tükenen ürünler', section: 'menu', open: { name: 'menu-edit' } },
      ],
    ],
    [
      'Cihaz',
      [
        { title: 'Günlük', hint: 'Bu kioskta yapılan işlemler ve hatalar', section: 'reports', open: { name: 'log' } },
        { title: 'Ayarlar', hint: 'Görünüm ve akış, yazarkasa, fiş yazıcısı; kapatma', section: 'settings', open: { name: 'settings' } },
      ],
    ],
  ];
}

/** The staff menu: a tile per page, locked when the person's role does not open its section. */
export function StaffMenu() {
  const { api, status, restart } = useKiosk();
  const { person, note, open, back } = useStaff();
  if (!person) return null;

  const choose = async (tile: Tile) => {
    if (!person.sections[tile.section]) return back(`Bu bölüm için yetkiniz yok (${WHO[tile.section]} PIN'i gerekir).`);
    if (tile.open !== 'x-report') return open(tile.open);
    back('X raporu alınıyor…');
    const answer = await api.call('kiosk.xReport');
    back(answer.message);
  };

  return (
    <div className="s-page">
      <header className="s-header">
        <h1>Personel menüsü</h1>
        <button type="button" className="s-button" onClick={restart}>
          Çıkış
        </button>
      </header>
      <div className="s-body">
        <p className="s-person">
          <strong>{person.name}</strong> · {person.kind === 'TECH' ? "Kurulum PIN'i: her bölüm açık" : person.roleLabel}
        </p>
        {note && (
          <p className="s-note" role="status">
            {note}
          </p>
        )}
        {groups(status.pavo).map(([name, tiles]) => (
          <section key={name} className="s-group">
            <h2>{name}</h2>
            <div className="s-tiles">
              {tiles.map((tile) => {
                const locked = !person.sections[tile.section];
                return (
                  <button
                    key={tile.title}
                    type="button"
                    className={`s-tile${tile.danger ? ' s-danger' : ''}${locked ? ' s-locked' : ''}`}
                    aria-label={locked ? `${tile.title} (kilitli)` : tile.title}
                    onClick={() => void choose(tile)}
                  >
                    <span className="s-tile-title">{tile.title}</span>
                    {locked && <span className="s-tile-lock">Kilitli</span>}
                    <span className="s-tile-hint">{tile.hint}</span>
                  </button>
                );
              })}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
