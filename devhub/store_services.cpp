/*
 * Builds the hub's store services as a list of route areas and hands ownership of every one to the
 * caller. Each area takes the shared store, and most also take the clock; only the platforms area
 * takes the hub settings. Constructors can create their tables and demo rows (the vouchers area
 * does), so that setup runs in the order the areas are pushed here.
 */
#include "devhub/store_services.h"

#include "devhub/hub_server.h"
#include "devhub/services_calls.h"
#include "devhub/services_accounts.h"
#include "devhub/services_customers.h"
#include "devhub/services_departments.h"
#include "devhub/services_fiscal_report.h"
#include "devhub/services_floor.h"
#include "devhub/services_kiosk.h"
#include "devhub/services_kitchen.h"
#include "devhub/services_platforms.h"
#include "devhub/services_logs.h"
#include "devhub/services_pavo.h"
#include "devhub/services_print_jobs.h"
#include "devhub/services_printing.h"
#include "devhub/services_reports.h"
#include "devhub/services_shifts.h"
#include "devhub/services_staff.h"
#include "devhub/services_tsm.h"
#include "devhub/services_vouchers.h"

namespace kuvel::devhub {

// The areas are constructed one after another in the order listed. Any table creation and demo
// inserts in their constructors therefore run in that same sequence against the one store.
std::vector<std::unique_ptr<RouteArea>> storeServices(HubStore& store, const Clock& clock, const HubSettings& settings) {
  std::vector<std::unique_ptr<RouteArea>> areas;
  areas.push_back(std::make_unique<StaffArea>(store));
  areas.push_back(std::make_unique<CallsArea>(store));
  areas.push_back(std::make_unique<FiscalReportArea>(store, clock));
  areas.push_back(std::make_unique<KitchenArea>(store, clock));
  areas.push_back(std::make_unique<KioskOwnArea>(store, clock));
  areas.push_back(std::make_unique<LogViewArea>(store));
  areas.push_back(std::make_unique<PrintingSetupArea>(store, clock));
  areas.push_back(std::make_unique<PrintJobsArea>(store, clock));
  areas.push_back(std::make_unique<FloorArea>(store));
  areas.push_back(std::make_unique<CustomersArea>(store));
  areas.push_back(std::make_unique<ShiftsArea>(store, clock));
  areas.push_back(std::make_unique<VouchersArea>(store, clock));
  areas.push_back(std::make_unique<AccountsArea>(store, clock));
  areas.push_back(std::make_unique<DepartmentsArea>(store, clock));
  areas.push_back(std::make_unique<PlatformsArea>(store, clock, settings));
  areas.push_back(std::make_unique<TsmArea>(store, clock));
  areas.push_back(std::make_unique<ReportsArea>(store, clock));
  areas.push_back(std::make_unique<PavoArea>(store, clock));
  return areas;
}

} // namespace kuvel::devhub
