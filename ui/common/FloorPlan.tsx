import type { FloorArea, FloorTable } from './api.gen';
import { money } from './format';
import './floorPlan.css';

/**
 * The floor of one area at a time: area tabs with their busy tables, and a button per table. A
 * busy table shows its check's number and total and how long it has been open ("Servise hazır" once
 * the kitchen has finished it), a free one its seats. Everything shown was worked out by the core.
 */
export function FloorPlan({
  areas,
  areaId,
  onArea,
  onTable,
  disabledTableId = null,
  selectedTableId = null,
  seatsText = (seats) => `${seats} kişi`,
}: {
  areas: FloorArea[];
  areaId: string | null;
  onArea: (id: string) => void;
  onTable: (table: FloorTable) => void;
  disabledTableId?: string | null;
  selectedTableId?: string | null;
  seatsText?: (seats: number) => string;
}) {
  const area = areas.find((a) => a.id === areaId) ?? areas[0];
  if (!area) return null;
  return (
    <div className="f-floor">
      <div className="f-areas" role="tablist" aria-label="Bölümler">
        {areas.map((a) => (
          <button
            key={a.id}
            type="button"
            role="tab"
            aria-selected={a.id === area.id}
            className={a.id === area.id ? 'f-area f-area-on' : 'f-area'}
            onClick={() => onArea(a.id)}
          >
            {a.name} <span className="f-count">{a.occupied}</span>
          </button>
        ))}
      </div>
      <div className="f-tables">
        {area.tables.map((table) => (
          <TableButton
            key={table.id}
            table={table}
            seatsText={seatsText}
            disabled={table.id === disabledTableId}
            selected={table.id === selectedTableId}
            onTap={() => onTable(table)}
          />
        ))}
      </div>
    </div>
  );
}

function TableButton({
  table,
  seatsText,
  disabled,
  selected,
  onTap,
}: {
  table: FloorTable;
  seatsText: (seats: number) => string;
  disabled: boolean;
  selected: boolean;
  onTap: () => void;
}) {
  const busy = table.checkId !== undefined;
  const state = !busy ? 'free' : table.ready ? 'ready' : 'busy';
  const classes = ['f-table', `f-table-${state}`, table.unsent ? 'f-unsent' : '', table.mine ? 'f-mine' : '', selected ? 'f-selected' : ''];
  return (
    <button type="button" className={classes.filter(Boolean).join(' ')} data-table={table.name} data-state={state} disabled={disabled} onClick={onTap}>
      <span className="f-name">
        {table.name}
        {table.tableNote && (
          <span className="f-note" title={table.tableNote}>
            Not
          </span>
        )}
      </span>
      <span className="f-status">{!busy ? seatsText(table.seats) : table.ready ? 'Servise hazır' : `${table.minutesOpen ?? 0} dk`}</span>
      {busy && (
        <span className="f-total">
          #{table.displayNumber} · <span className="c-money">{money(table.totalMinor ?? 0)}</span>
        </span>
      )}
    </button>
  );
}
