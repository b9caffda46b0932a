import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import type { Actions } from '../common/actions';
import type { NoteGroupView } from '../common/catalogTypes';
import { money, quantityText } from '../common/format';
import { LineSheet } from './LineSheet';
import type { Ticket, TicketLine } from './ticketTypes';

const SHEET_WIDTH = 440;
const MARGIN = 8;

function LineRow({ line, selected, onTap }: { line: TicketLine; selected: boolean; onTap: () => void }) {
  return (
    <button type="button" className={selected ? 'c-line c-line-on' : 'c-line'} disabled={line.paid} onClick={onTap} data-line={line.name} data-line-id={line.lineId}>
      <span className="c-line-qty">{quantityText(line.quantityMilli, line.weighed)}</span>
      <span className="c-line-main">
        <span className="c-line-name">{line.name}</span>
        {line.detail && <small>{line.detail}</small>}
        {line.note && <small>Not: {line.note}</small>}
      </span>
      <span className={`c-state c-state-${line.state}`}>{line.state}</span>
      <span className="c-line-amount c-money">
        {money(line.totalMinor)}
        {line.discountMinor > 0 && <small>−{money(line.discountMinor)}</small>}
      </span>
    </button>
  );
}

/**
 * Where a line's sheet stands: beside its line, to the left of the ticket, moved up as far as it
 * must to stay on the screen; as a centred panel when there is no room beside the ticket.
 */
function sheetPlace(line: DOMRect, sheetHeight: number): CSSProperties {
  const height = Math.min(sheetHeight, window.innerHeight - 2 * MARGIN);
  const top = Math.max(MARGIN, Math.min(line.top, window.innerHeight - height - MARGIN));
  if (line.left >= SHEET_WIDTH + 2 * MARGIN) return { top, left: line.left - SHEET_WIDTH - MARGIN, width: SHEET_WIDTH };
  const width = Math.min(SHEET_WIDTH, window.innerWidth - 2 * MARGIN);
  return { top, left: (window.innerWidth - width) / 2, width };
}

/**
 * The ticket's lines in a list that scrolls on its own: a newly added line is scrolled into view,
 * and the sheet of the tapped line opens beside it, never below the fold.
 */
export function TicketLines({ actions, ticket, notes }: { actions: Actions; ticket: Ticket; notes: Record<string, NoteGroupView[]> }) {
  const [selected, setSelected] = useState<string | null>(null);
  const [place, setPlace] = useState<CSSProperties | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const sheet = useRef<HTMLDivElement>(null);
  const known = useRef<Set<string> | null>(null);
  const line = ticket.lines.find((l) => l.lineId === selected) ?? null;

  // A line the list has not shown before (an added one) is scrolled into view.
  useLayoutEffect(() => {
    const ids = ticket.lines.map((l) => l.lineId);
    const before = known.current;
    known.current = new Set(ids);
    if (!before) return;
    const added = ids.filter((id) => !before.has(id)).pop();
    if (added && added !== selected) list.current?.querySelector(`[data-line-id="${added}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [ticket.lines, selected]);

  useLayoutEffect(() => {
    if (!line) return;
    const row = list.current?.querySelector(`[data-line-id="${line.lineId}"]`);
    const panel = sheet.current;
    if (!row || !panel) return;
    row.scrollIntoView({ block: 'nearest' });
    const update = () => setPlace(sheetPlace(row.getBoundingClientRect(), panel.offsetHeight));
    update();
    const observer = new ResizeObserver(update);
    observer.observe(panel);
    const scroller = list.current;
    scroller?.addEventListener('scroll', update);
    window.addEventListener('resize', update);
    return () => {
      observer.disconnect();
      scroller?.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
    };
  }, [line?.lineId]);

  return (
    <>
      <div className="c-lines" aria-label="Adisyon satırları" ref={list}>
        {ticket.lines.map((l) => (
          <LineRow key={l.lineId} line={l} selected={l.lineId === selected} onTap={() => setSelected(l.lineId === selected ? null : l.lineId)} />
        ))}
        {ticket.lines.length === 0 && <p className="c-muted">Ürüne dokunun ya da barkodu okutun.</p>}
      </div>
      {line && (
        <div className="c-sheet-place" ref={sheet} style={place ?? { visibility: 'hidden' }}>
          <LineSheet
            key={line.lineId}
            actions={actions}
            line={line}
            noteGroups={notes[ticket.check.lines.find((l) => l.id === line.lineId)?.productId ?? ''] ?? []}
            onLineId={setSelected}
            onClose={() => setSelected(null)}
          />
        </div>
      )}
    </>
  );
}
