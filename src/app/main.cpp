#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"

int main(int argc, char** argv) {
  tumble::CommandLine options;
  try {
    options = tumble::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "tumble: " << e.what() << '\n' << tumble::CommandLine::Usage();
    return 2;
  }
  if (options.help) {
    std::cout << tumble::CommandLine::Usage();
    return 0;
  }
  // Not on the stack: in the browser, Run hands the frame loop to the page and unwinds
  // main() (see MainLoop::Run), and the game lives on for as long as the page.
  auto* game = new tumble::Game(std::move(options));
  const int exitCode = game->Run();
  delete game;
  return exitCode;
}
