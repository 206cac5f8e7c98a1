/*
 * Turns the program's arguments into a CommandLine and refuses whatever it cannot use. Parse walks
 * the arguments once, checking each value as it is read, and afterwards checks the combinations,
 * since options may come in any order. Every refusal is a std::invalid_argument whose text names
 * the option concerned, so the caller can print it as it stands. Usage is a separate hand-written
 * text that shares nothing with Parse.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/core/FloatText.h"
#include "platform/system/WebAddress.h"

namespace tumble {

namespace {

// The error messages in Parse spell these limits out as text, so a change here needs the same
// change there.
constexpr float kMinFrameDt = 1e-4f;
constexpr float kMaxSeconds = 1e6f;
constexpr int kMaxThreads = 64;

float ParseFloat(const std::string& option, const std::string& text) {
  const std::optional<float> v = FloatText::ParseFloat(text);
  if (!v) throw std::invalid_argument(option + " expects a number, got '" + text + "'");
  return *v;
}

// The whole text must be a number: from_chars stops at the first character that does not fit, so
// "12px" leaves end short of the text's end and is refused. Empty text, a leading space or plus
// sign, and a number too big for an int are refused as well.
int ParseInt(const std::string& option, const std::string& text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(option + " expects a whole number, got '" + text + "'");
  }
  return v;
}

// Empty parts are dropped, so "a,,b," gives just a and b.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

}  // namespace

// --help does not end the parsing: a wrong option after it, or a forbidden combination, still
// throws.
CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
  CommandLine c;
  // What a recording fixes for its replay; given beside --replay, it would be ignored.
  std::string setUpOption;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Keeps only the last such option, which is enough for the message after the loop. An argument
    // taken as another option's value never gets here, because value() has stepped past it.
    if (a == "--scene" || a == "--seed" || a == "--touch" || a == "--input") setUpOption = a;
    // Takes the next argument and moves i onto it, so the loop goes on behind the value; call it
    // once per option. The reference a still names the option afterwards. The value is not
    // examined, so in "--log --touch" the log file is called "--touch" and touch stays unset.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " expects a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      c.help = true;
    } else if (a == "--headless") {
      c.headless = true;
    } else if (a == "--touch") {
      c.touch = true;
    } else if (a == "--debug-draw") {
      c.debugDraw = true;
    } else if (a == "--inspector") {
      c.inspector = true;
    } else if (a == "--profile") {
      c.profile = true;
    } else if (a == "--graphics") {
      const std::optional<GraphicsQuality> quality = ParseGraphicsQuality(value());
      if (!quality) throw std::invalid_argument("--graphics expects auto, high, medium or low");
      c.graphics = *quality;
    } else if (a == "--scene") {
      c.scene = value();
    } else if (a == "--frame-dt") {
      c.frameDt = ParseFloat(a, value());
      // Written as a negated range so that NaN is refused too: every comparison with NaN is false,
      // and a plain "less than or greater than" test would let it through.
      if (!(c.frameDt >= kMinFrameDt && c.frameDt <= 1.0f)) {
        throw std::invalid_argument("--frame-dt expects 0.0001 <= seconds <= 1");
      }
    } else if (a == "--seconds") {
      c.seconds = ParseFloat(a, value());
      // Infinity would run no frame at all, and the frame count must fit a long.
      if (!(*c.seconds >= 0.0f && *c.seconds <= kMaxSeconds)) {
        throw std::invalid_argument("--seconds expects a number from 0 to 1000000");
      }
    } else if (a == "--input") {
      c.inputFile = value();
    } else if (a == "--record") {
      c.recordFile = value();
    } else if (a == "--replay") {
      c.replayFile = value();
    } else if (a == "--trace") {
      c.traceFile = value();
    } else if (a == "--watch") {
      // Repeated --watch options add up, unlike the options that hold one value, where the last
      // one given wins.
      for (const std::string& w : SplitCommas(value())) c.watches.push_back(w);
    } else if (a == "--log") {
      c.logFile = value();
    } else if (a == "--screenshot") {
      c.screenshotFile = value();
    } else if (a == "--frames") {
      c.frames = ParseInt(a, value());
      if (c.frames < 1) throw std::invalid_argument("--frames expects at least 1");
    } else if (a == "--data-dir") {
      c.dataDir = value();
    } else if (a == "--language") {
      c.language = value();
    } else if (a == "--assets") {
      c.assetRoot = value();
    } else if (a == "--window") {
      const std::string& size = value();
      // For "1560x720" x is 4, which splits the text into "1560" and "720". A missing side, as in
      // "1280x", leaves empty text for ParseInt to refuse, and a second x makes the height no
      // whole number. The letter has to be a small x.
      const size_t x = size.find('x');
      if (x == std::string::npos) throw std::invalid_argument("--window expects WIDTHxHEIGHT, got '" + size + "'");
      c.windowWidth = ParseInt(a, size.substr(0, x));
      c.windowHeight = ParseInt(a, size.substr(x + 1));
      if (c.windowWidth < 64 || c.windowHeight < 64 || c.windowWidth > 8192 || c.windowHeight > 8192) {
        throw std::invalid_argument("--window expects a width and a height from 64 to 8192 pixels");
      }
    } else if (a == "--flag-address") {
      c.flagAddress = value();
      // A returned text is the reason for refusing the address; an empty optional means it is
      // accepted.
      if (const std::optional<std::string> why = WebAddress::WhyRefused(c.flagAddress)) {
        throw std::invalid_argument("--flag-address expects an http:// or https:// address (" + *why + ")");
      }
    } else if (a == "--threads") {
      c.threads = ParseInt(a, value());
      if (*c.threads < 1 || *c.threads > kMaxThreads) throw std::invalid_argument("--threads expects 1 to 64 threads");
    } else if (a == "--seed") {
      // Read as a signed int and then converted, so a negative seed wraps round: with 32-bit
      // integers -1 becomes 4294967295. Anything above 2147483647 is refused by ParseInt.
      c.seed = static_cast<unsigned>(ParseInt(a, value()));
    } else {
      throw std::invalid_argument("unknown option '" + a + "' (see --help)");
    }
  }
  // Watches are columns of the trace file, so without one they would have nowhere to go.
  if (!c.watches.empty() && c.traceFile.empty()) throw std::invalid_argument("--watch needs --trace FILE");
  // Relies on c.frames not being positive unless --frames was given; a default of 1 in the struct
  // would make every run without --screenshot throw here.
  if (c.frames > 0 && c.screenshotFile.empty()) throw std::invalid_argument("--frames needs --screenshot FILE");
  if (!c.screenshotFile.empty() && c.headless) {
    throw std::invalid_argument("--screenshot renders, so it cannot be combined with --headless");
  }
  if (!c.recordFile.empty() && !c.replayFile.empty()) throw std::invalid_argument("--record and --replay exclude each other");
  if (!c.recordFile.empty() && !c.inputFile.empty()) {
    throw std::invalid_argument("--record records the devices; a scripted run (--input) repeats without it");
  }
  // For "--replay run.json --seed 5" the message ends in "not --seed". The order of the two does
  // not matter, as the test comes after the loop.
  if (!c.replayFile.empty() && !setUpOption.empty()) {
    throw std::invalid_argument("--replay takes the scene, seed, touch setting and input from the recording, not " + setUpOption);
  }
  return c;
}

// Nothing ties this text to Parse: a new option, or a changed default or limit, has to be entered
// here by hand.
std::string CommandLine::Usage() {
  return "usage: tumble [options]\n"
         "  --scene NAME|FILE.json   scene to open (assets/scenes/NAME.json)\n"
         "  --headless               no window, GPU or audio; fixed frame length\n"
         "  --frame-dt S             headless frame length (default 1/60)\n"
         "  --seconds S              stop after S seconds of game time\n"
         "  --input FILE             scripted input (JSON events over time)\n"
         "  --record FILE            write every input event and frame length of the run to FILE\n"
         "  --replay FILE            play a recorded run again with its frame lengths and seed\n"
         "  --trace FILE             CSV with one row per physics step\n"
         "  --watch W[,W...]         trace columns: PATH:position.x|rotation.w|velocity.y|active|Type.field\n"
         "  --log FILE               write the debug log to FILE\n"
         "  --screenshot FILE        render, write a PNG after --frames N frames, and exit\n"
         "  --frames N               frames to render before the screenshot (default 1)\n"
         "  --data-dir DIR           where settings are stored\n"
         "  --language CODE          override the device language (ru, en, ...)\n"
         "  --window WxH             window size in pixels (default 1280x720), e.g. 1560x720 for a tall phone\n"
         "  --flag-address URL       where the ad flag is asked for (default: the scene's own,\n"
         "                           http://127.0.0.1:8765/brawlo/brawlo1forvonta; see scripts/flag-server)\n"
         "  --touch                  show the on-screen touch controls\n"
         "  --debug-draw             start with debug drawing on\n"
         "  --inspector              start with the inspector open (F1 toggles it)\n"
         "  --profile                time the frame's stages; print them at the end of the run\n"
         "  --graphics Q             auto (by the GPU), high, medium or low: what a pixel may cost\n"
         "  --seed N                 seed of the random source\n"
         "  --threads N              threads of the physics step (default: the project's physicsThreads)\n"
         "  --assets DIR             asset folder (default: the one next to the program)\n";
}

}  // namespace tumble
