import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

/** A card counts as below the visible part when its top lies this far below the lane's bottom edge. */
const BELOW_PX = 24;

/** Cards of `body` whose top lies more than 24 px below its visible bottom edge. */
export function cardsBelow(body: HTMLElement): number {
  const bottom = body.getBoundingClientRect().bottom;
  return [...body.children].filter((card) => card.getBoundingClientRect().top > bottom + BELOW_PX).length;
}

/** A lane of cards that scrolls on its own, with a button to the cards below the visible part. */
export function Lane({
  title,
  icon,
  count,
  empty,
  className,
  children,
}: {
  title: string;
  icon?: string;
  count?: number;
  empty: string;
  className?: string;
  children: ReactNode[];
}) {
  const body = useRef<HTMLDivElement>(null);
  const [below, setBelow] = useState(0);
  const measure = useCallback(() => {
    if (body.current) setBelow(cardsBelow(body.current));
  }, []);

  useLayoutEffect(() => {
    const lane = body.current;
    if (!lane) return;
    measure();
    const resized = new ResizeObserver(measure);
    resized.observe(lane);
    const changed = new MutationObserver(measure);
    changed.observe(lane, { childList: true, subtree: true });
    return () => {
      resized.disconnect();
      changed.disconnect();
    };
  }, [measure]);

  const more = () => body.current?.scrollBy({ top: body.current.clientHeight * 0.8, behavior: 'smooth' });

  return (
    <section className={`k-lane ${className ?? ''}`} aria-label={title}>
      <h2 className="k-lane-head">
        {icon && <span aria-hidden="true">{icon} </span>}
        {title}
        {count !== undefined && <span className="k-count">{count}</span>}
      </h2>
      <div className="k-lane-body" ref={body} onScroll={measure}>
        {children.length === 0 ? <p className="k-empty">{empty}</p> : children}
      </div>
      {below > 0 && (
        <button type="button" className="k-more" onClick={more}>
          ↓ {below} sipariş daha
        </button>
      )}
    </section>
  );
}
