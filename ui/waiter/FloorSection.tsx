import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { FloorArea, FloorTable } from '../common/api.gen';
import { FloorPlan } from '../common/FloorPlan';

type Pick = { kind: 'move' | 'merge'; checkId: string; displayNumber: number; tableId: string } | null;

const NO_PLAN = 'Bu şubede masa planı tanımlı değil (yönetim paneli → Masa planı → Yayınla).';

/**
 * The floor plan: a table opens its order (a free one waits for its first item); "Masa taşı /
 * birleştir" picks a busy table's check and then the table it goes to or joins.
 */
export function FloorSection({ actions, areas, onOpened }: { actions: Actions; areas: FloorArea[]; onOpened: () => void }) {
  const [areaId, setAreaId] = useState<string | null>(null);
  const [listing, setListing] = useState(false);
  const [pick, setPick] = useState<Pick>(null);

  if (areas.length === 0) return <p className="w-muted w-pad">{NO_PLAN}</p>;
  const busy = areas.flatMap((area) => area.tables).filter((table) => table.checkId !== undefined);

  const open = async (table: FloorTable) => {
    const answer = table.checkId
      ? await actions.run('session.resume', { checkId: table.checkId })
      : await actions.run('session.beginTable', { tableId: table.id });
    if (answer.ok) onOpened();
  };

  const drop = async (table: FloorTable) => {
    if (!pick) return;
    const answer =
      pick.kind === 'move'
        ? await actions.run('session.transferTable', { checkId: pick.checkId, tableId: table.id })
        : await actions.run('session.mergeChecks', { sourceCheckId: pick.checkId, tableId: table.id });
    if (!answer.ok) return;
    actions.notify('ok', pick.kind === 'move' ? `${table.name} masasına alındı` : `${table.name} ile birleştirildi`);
    setPick(null);
  };

  // A busy table for a move or a free one for a merge is refused by the core; the pick goes on.
  const tap = (table: FloorTable) => void (pick ? drop(table) : open(table));

  const start = (kind: 'move' | 'merge', table: FloorTable) => {
    setPick({ kind, checkId: table.checkId ?? '', displayNumber: table.displayNumber ?? 0, tableId: table.id });
    setListing(false);
  };

  return (
    <section className="w-floor" aria-label="Masalar">
      {pick ? (
        <div className="w-banner" role="status">
          <span className="w-grow">
            #{pick.displayNumber}: {pick.kind === 'move' ? 'boş bir masa seçin' : 'birleştirilecek dolu masayı seçin'}
          </span>
          <button type="button" onClick={() => setPick(null)}>
            Vazgeç
          </button>
        </div>
      ) : (
        <button type="button" className="w-tool" disabled={busy.length === 0 && !listing} onClick={() => setListing((on) => !on)}>
          {listing ? 'Kapat' : 'Masa taşı / birleştir'}
        </button>
      )}
      {listing && (
        <ul className="w-list">
          {busy.map((table) => (
            <li key={table.id} className="w-card">
              <span className="w-grow">
                {table.name} · #{table.displayNumber}
              </span>
              <button type="button" onClick={() => start('move', table)}>
                Taşı
              </button>
              <button type="button" onClick={() => start('merge', table)}>
                Birleştir
              </button>
            </li>
          ))}
        </ul>
      )}
      <FloorPlan areas={areas} areaId={areaId} onArea={setAreaId} onTable={tap} disabledTableId={pick?.tableId ?? null} />
    </section>
  );
}
