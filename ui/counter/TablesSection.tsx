import { useState } from 'react';
import type { Actions } from '../common/actions';
import type { FloorTable } from '../common/api.gen';
import { FloorPlan } from '../common/FloorPlan';
import { money } from '../common/format';
import { useFloor } from '../common/useFloor';

type Mode = { kind: 'browse' } | { kind: 'move' | 'merge'; table: FloorTable };

const NO_PLAN = 'Bu şubede masa planı tanımlı değil. Yönetim panelinde "Masa planı" bölümünden bölüm ve masa ekleyip "Yayınla" deyin.';

/**
 * "Masalar": the floor with each table's open check. A busy table is selected to open, move or
 * merge its check; a free one opens for its first item in the sale section.
 */
export function TablesSection({ actions, onOpened }: { actions: Actions; onOpened: () => void }) {
  const { areas, refresh } = useFloor(actions.bridge);
  const [areaId, setAreaId] = useState<string | null>(null);
  const [selected, setSelected] = useState<FloorTable | null>(null);
  const [mode, setMode] = useState<Mode>({ kind: 'browse' });

  if (areas === null) return <p className="c-muted c-tables-pad">Yükleniyor…</p>;
  if (areas.length === 0) return <p className="c-muted c-tables-pad">{NO_PLAN}</p>;

  const open = async (table: FloorTable) => {
    const answer = table.checkId
      ? await actions.run('session.resume', { checkId: table.checkId })
      : await actions.run('session.beginTable', { tableId: table.id });
    if (answer.ok) onOpened();
  };

  const drop = async (target: FloorTable) => {
    if (mode.kind === 'browse') return;
    const source = mode.table;
    if (mode.kind === 'move') {
      const moved = await actions.run('session.transferTable', { checkId: source.checkId ?? '', tableId: target.id });
      if (!moved.ok) return;
      actions.notify('ok', `#${moved.displayNumber} ${moved.tableName} masasına alındı`);
    } else {
      const merged = await actions.run('session.mergeChecks', { sourceCheckId: source.checkId ?? '', tableId: target.id });
      if (!merged.ok) return;
      actions.notify('ok', `#${merged.sourceDisplayNumber} → #${merged.targetDisplayNumber} (${merged.tableName}) birleştirildi`);
    }
    setMode({ kind: 'browse' });
    setSelected(null);
    await refresh();
  };

  const tap = (table: FloorTable) => {
    if (mode.kind !== 'browse') return void drop(table);
    if (!table.checkId) return void open(table);
    setSelected(selected?.id === table.id ? null : table);
  };

  return (
    <section className="c-tables" aria-label="Masalar">
      {mode.kind !== 'browse' ? (
        <div className="c-tables-bar" role="status">
          <span>
            #{mode.table.displayNumber} {mode.table.name} için <b>{mode.kind === 'move' ? 'yeni (boş) masayı' : 'birleştirilecek dolu masayı'}</b> seçin
          </span>
          <button type="button" onClick={() => setMode({ kind: 'browse' })}>
            Vazgeç
          </button>
        </div>
      ) : (
        selected && (
          <div className="c-tables-bar">
            <span>
              {selected.name} · #{selected.displayNumber} · <span className="c-money">{money(selected.totalMinor ?? 0)}</span>
            </span>
            <button type="button" className="c-primary" onClick={() => void open(selected)}>
              Hesabı aç
            </button>
            <button type="button" onClick={() => setMode({ kind: 'move', table: selected })}>
              Masa değiştir
            </button>
            <button type="button" onClick={() => setMode({ kind: 'merge', table: selected })}>
              Birleştir
            </button>
          </div>
        )
      )}
      <FloorPlan
        areas={areas}
        areaId={areaId}
        onArea={setAreaId}
        onTable={tap}
        disabledTableId={mode.kind === 'browse' ? null : mode.table.id}
        selectedTableId={selected?.id ?? null}
        seatsText={(seats) => `${seats} kişilik`}
      />
    </section>
  );
}
