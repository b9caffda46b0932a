import type { Actions } from '../common/actions';
import type { ServiceLists } from '../common/api.gen';

/** Checks the kitchen has finished, to be served; below them the table stands still on tables. */
export function ReadySection({ actions, service }: { actions: Actions; service: ServiceLists }) {
  const served = async (checkId: string) => {
    const answer = await actions.run('tables.served', { checkId });
    if (answer.ok) actions.notify('ok', 'Servis edildi');
  };
  const returned = async (checkId: string, tent: string) => {
    const answer = await actions.run('tables.standReturned', { checkId });
    if (answer.ok) actions.notify('ok', `Numara ${tent} geri alındı`);
  };
  return (
    <section className="w-ready" aria-label="Servise hazır">
      {service.ready.length === 0 && <p className="w-muted">Servis bekleyen masa yok.</p>}
      <ul className="w-list">
        {service.ready.map((entry) => (
          <li key={entry.checkId} className="w-card" data-check={entry.checkId}>
            <div className="w-grow">
              <b>{entry.label}</b>
              <div>{entry.items}</div>
              {entry.tableNote && <div className="w-muted">Masa notu: {entry.tableNote}</div>}
            </div>
            <button type="button" className="c-primary" onClick={() => void served(entry.checkId)}>
              Servis edildi
            </button>
          </li>
        ))}
      </ul>
      {service.stands.length > 0 && (
        <>
          <h3>Masadaki numaralar</h3>
          <ul className="w-list">
            {service.stands.map((stand) => (
              <li key={stand.checkId} className="w-card">
                <div className="w-grow">
                  <b>Numara {stand.tableTent}</b>
                  <div className="w-muted">
                    #{stand.displayNumber} · {stand.servedAt} servis edildi
                  </div>
                </div>
                <button type="button" onClick={() => void returned(stand.checkId, stand.tableTent)}>
                  Numarayı aldım
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
