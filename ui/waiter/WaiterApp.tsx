import { useCallback, useEffect, useMemo, useState } from 'react';
import { createActions } from '../common/actions';
import { ApprovalDialog } from '../common/ApprovalDialog';
import { request, type ApprovalRequest, type CounterBridge } from '../common/counterApi';
import { useNotice } from '../common/notice';
import { SignInView } from '../common/SignInView';
import type { Result } from '../common/types';
import { BottomTabs } from './BottomTabs';
import { FloorSection } from './FloorSection';
import { OrderSection } from './OrderSection';
import { ReadySection } from './ReadySection';
import { TopBar } from './TopBar';
import { useBackToFloor } from './useBackToFloor';
import { useWaiterData, type WaiterData } from './useWaiterData';
import './waiter.css';

const NOTICE_MS = 4500;

interface PendingApproval {
  request: ApprovalRequest;
  resolve: (result: Result<Record<string, unknown>>) => void;
}

/** The name of the order's table (or of the table waiting for its first item), else its number. */
function orderTitle(data: WaiterData): string {
  const tableId = data.ticket?.check.tableId ?? data.tableWaiting;
  const table = data.areas.flatMap((area) => area.tables).find((t) => t.id === tableId);
  if (table) return table.name;
  return data.ticket ? `#${data.ticket.check.displayNumber}` : 'Masa';
}

/** The waiter handheld: sign-in, then the floor plan, one table's order and the ready list. */
export function WaiterApp({ bridge }: { bridge: CounterBridge }) {
  const { data, refresh } = useWaiterData(bridge);
  const { notice, notify } = useNotice(NOTICE_MS);
  const [approval, setApproval] = useState<PendingApproval | null>(null);
  const [section, setSection] = useState<'tables' | 'ready'>('tables');

  const ask = useCallback(
    (req: ApprovalRequest) => new Promise<Result<Record<string, unknown>>>((resolve) => setApproval({ request: req, resolve })),
    [],
  );
  const actions = useMemo(() => createActions(bridge, ask, notify, refresh), [bridge, ask, notify, refresh]);
  const inOrder = section === 'tables' && (data.ticket !== null || data.tableWaiting !== null);

  const toFloor = useCallback(async () => {
    await actions.quiet('session.release');
    setSection('tables');
  }, [actions]);
  useBackToFloor(toFloor);

  // The core asks this screen for approvals while it is shown.
  useEffect(() => {
    void request(bridge, 'staff.approvals', { offered: true });
    return () => void request(bridge, 'staff.approvals', { offered: false });
  }, [bridge]);

  useEffect(() => bridge.subscribe('storage.failed', (d) => notify('bad', (d as { message: string }).message)), [bridge, notify]);

  if (!data.loaded) {
    return (
      <main className="c-empty">
        <p>Başlatılıyor…</p>
      </main>
    );
  }
  if (data.unconfigured) {
    return (
      <main className="c-empty">
        <h1>Garson terminali yapılandırılmamış</h1>
      </main>
    );
  }
  if (data.staff.enabled && !data.staff.current) return <SignInView bridge={bridge} heading="Garson" />;

  return (
    <div className="w-frame">
      <TopBar
        inOrder={inOrder}
        onBack={() => void toFloor()}
        user={data.staff.current}
        link={data.link}
        onLock={() => void request(bridge, 'staff.signOut')}
      />
      <main className="w-body">
        {section === 'ready' && <ReadySection actions={actions} service={data.service} />}
        {section === 'tables' && !inOrder && <FloorSection actions={actions} areas={data.areas} onOpened={() => setSection('tables')} />}
        {inOrder && (
          <OrderSection
            key={data.ticket?.check.tableId ?? data.tableWaiting ?? data.ticket?.check.id ?? ''}
            actions={actions}
            catalog={data.catalog}
            ticket={data.ticket}
            title={orderTitle(data)}
            tableNote={data.ticket?.check.tableNote ?? null}
            onDevice={data.onDevice}
            onSent={() => void toFloor()}
          />
        )}
      </main>
      <div className="w-status">
        {notice && (
          <div key={notice.serial} className={`c-notice c-notice-${notice.kind}`} role="status" data-kind={notice.kind}>
            {notice.text}
          </div>
        )}
      </div>
      <BottomTabs
        section={section}
        readyCount={data.service.ready.length}
        standCount={data.service.stands.length}
        onTables={() => setSection('tables')}
        onReady={() => setSection('ready')}
      />
      {approval && (
        <ApprovalDialog
          request={approval.request}
          onDone={(result) => {
            approval.resolve(result);
            setApproval(null);
          }}
        />
      )}
    </div>
  );
}
