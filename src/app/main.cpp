#include <string_view>

#include "app/run_app.hpp"

int main(int argc, char** argv) {
  // WebDriver starts the program with WebKit's conventional automation flag;
  // nothing else on the command line means anything.
  bool automation = false;
  for (int i = 1; i < argc; ++i)
    automation = automation || std::string_view(argv[i]) == "--automation";
  kestrane::run_app(automation);
}
