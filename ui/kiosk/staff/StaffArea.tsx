import { FiscalReports } from './FiscalReports';
import { LogPage } from './LogPage';
import { MenuEditPage } from './MenuEditPage';
import { RefundList, RefundPage } from './RefundPages';
import { ReportPage } from './ReportPage';
import { SettingsPage } from './SettingsPage';
import { StaffContext } from './StaffContext';
import { StaffMenu } from './StaffMenu';
import { StaffPin } from './StaffPin';
import { useStaffArea, type StaffView } from './useStaffArea';
import { ZConfirm, ZDone } from './ZPages';
import './staff.css';

function View({ view }: { view: StaffView }) {
  switch (view.name) {
    case 'menu':
      return <StaffMenu />;
    case 'report':
      return <ReportPage />;
    case 'z-confirm':
      return <ZConfirm />;
    case 'z-done':
      return <ZDone z={view.z} />;
    case 'fiscal-reports':
      return <FiscalReports />;
    case 'refunds':
      return <RefundList />;
    case 'refund':
      return <RefundPage key={view.sale.checkId} sale={view.sale} businessDate={view.businessDate} />;
    case 'menu-edit':
      return <MenuEditPage />;
    case 'log':
      return <LogPage />;
    case 'settings':
      return <SettingsPage />;
  }
}

/** The staff area behind the kiosk's hidden corner: PIN first, then the pages the person may open. */
export function StaffArea() {
  const area = useStaffArea();
  return (
    <StaffContext.Provider value={area}>
      <div className="k-page s-area">{area.person ? <View view={area.view} /> : <StaffPin />}</div>
    </StaffContext.Provider>
  );
}
