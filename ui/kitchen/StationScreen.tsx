import { useState } from 'react';
import type { ApiClient, KitchenPreferences, LinkStatus, ReadyTicket } from '../common/api.gen';
import { DetailDialog } from './DetailDialog';
import { HistoryPanel } from './HistoryPanel';
import { Lane } from './Lane';
import { StationTools } from './StationTools';
import { TicketCard } from './TicketCard';
import { TopBar } from './TopBar';
import { TotalsPanel } from './TotalsPanel';
import { useArrivalTone } from './useArrivalTone';
import { useKitchenView } from './useKitchenView';
import { usePreferences } from './usePreferences';
import { useSending } from './useSending';

/** One station's tickets in two lanes, with its history and totals panels. */
export function StationScreen({
  api,
  title,
  stored,
  link,
  now,
}: {
  api: ApiClient;
  title: string;
  stored: KitchenPreferences;
  link: LinkStatus | null;
  now: Date;
}) {
  const view = useKitchenView(api, 'kitchen.station');
  const { preferences, change } = usePreferences(api, stored);
  const { busy, send } = useSending();
  const [detail, setDetail] = useState<ReadyTicket | null>(null);
  useArrivalTone(view?.arrivalKeys, preferences);

  const toggle = (ticketId: string) => (lineId: string) => void api.call('kitchen.toggleDone', { ticketId, lineId }).catch(() => undefined);
  const card = (ticket: NonNullable<typeof view>['toPrepare'][number]) => (
    <TicketCard
      key={ticket.ticketId}
      ticket={ticket}
      busy={busy.has(ticket.ticketId)}
      toggle={toggle(ticket.ticketId)}
      act={() =>
        send(ticket.ticketId, () => api.call(ticket.status === 'NEW' ? 'kitchen.start' : 'kitchen.ready', { ticketId: ticket.ticketId }))
      }
    />
  );

  return (
    <div className="k-screen">
      <TopBar title={view?.stationName ?? title} link={link} now={now}>
        <StationTools waiting={view?.waiting ?? 0} preferences={preferences} change={change} />
      </TopBar>
      <main className="k-station">
        {preferences.history && view && <HistoryPanel history={view.history} averageSeconds={view.averageSeconds} open={setDetail} />}
        <Lane title="Hazırlanacak" icon="◔" count={view?.toPrepare.length ?? 0} empty="Bekleyen sipariş yok">
          {(view?.toPrepare ?? []).map(card)}
        </Lane>
        <Lane title="Hazırlanıyor" icon="▶" count={view?.preparing.length ?? 0} empty="Hazırlanan sipariş yok">
          {(view?.preparing ?? []).map(card)}
        </Lane>
        {preferences.totals && view && <TotalsPanel totals={view.totals} />}
      </main>
      {detail && (
        <DetailDialog
          key={detail.ticketId}
          ticket={detail}
          close={() => setDetail(null)}
          recall={() => {
            send(detail.ticketId, () => api.call('kitchen.recall', { ticketId: detail.ticketId }));
            setDetail(null);
          }}
        />
      )}
    </div>
  );
}
