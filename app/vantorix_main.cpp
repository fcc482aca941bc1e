// Entry of the assistant program.
#include "app/config.h"
#include "app/paths.h"
#include "base/print.h"

int main() {
  paths::load();
  config::load();
  print::line("Vantorix data folder: " + paths::DATA_DIR().string());
  return 0;
}
