/*
 * Checks that Autostart writes a desktop entry under the given config folder's autostart directory
 * that starts the executable, and that disable removes it.
 */
#include "host/autostart.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kuvel::host;

TEST(Autostart, EnableWritesAnEntryThatStartsTheExecutableAndDisableRemovesIt) {
  kuvel::test::TempFolder config;
  Autostart autostart(config.path(), "/opt/rimo 2/kuvel-device$%");
  EXPECT_FALSE(autostart.isEnabled());
  // Disabling with no entry written must not throw.
  EXPECT_NO_THROW(autostart.disable());
  autostart.enable();
  EXPECT_TRUE(autostart.isEnabled());
  EXPECT_EQ(autostart.entryPath(), config / "autostart/com.kuvel.device.desktop");
  std::ifstream in(autostart.entryPath());
  const std::string entry(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(entry.find("Name=Rimo Vevez\n"), std::string::npos);
  // Because of the space, the path is in double quotes; in the file, the $ is preceded by two
  // backslashes and the % is doubled.
  EXPECT_NE(entry.find("Exec=\"/opt/rimo 2/kuvel-device\\\\$%%\"\n"), std::string::npos) << entry;
  autostart.disable();
  EXPECT_FALSE(autostart.isEnabled());
}
