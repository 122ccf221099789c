// olm: the analyzer's command-line tool.

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Version.h"
#include "app/Document.h"
#include "cli/BusCommands.h"
#include "cli/FindCommand.h"
#include "cli/LibraryDecode.h"
#include "app/SampleDocuments.h"
#include "capture/CaptureJob.h"
#include "capture/CaptureSpool.h"
#include "capture/SigrokDevice.h"
#include "capture/SimulatedDevice.h"
#include "file/DocumentFile.h"
#include "file/RunMarksCache.h"
#include "file/DecodedCsv.h"
#include "file/FileTypes.h"
#include "file/ReplaceFile.h"
#include "file/SpooledCapture.h"
#include "file/SrFile.h"
#include "view/TimeText.h"

namespace {

// Goes to standard output with exit 0 for 'olm --help', and to standard error with exit 2 when no
// command is given or the command is unknown.
constexpr const char* kUsage =
    "Usage: olm COMMAND [ARGS]\n"
    "\n"
    "The command-line tool of the OLM-USB logic analyzer (version " OLM_VERSION_TEXT ").\n"
    "\n"
    "Commands:\n"
    "  info FILE                           pages, end times and traces of a document\n"
    "  decode FILE [--page N] [--bus NAME] the decoded runs of the buses\n"
    "  decode FILE -P STACK [-A ROWS]       decode with the protocol decoder library\n"
    "  export FILE [--page N] [-o OUT]     the state list of a page as text\n"
    "  convert IN OUT [--page N]           between .olm, .vcd and .sr, chosen by extension\n"
    "  samples DIR                         write the five sample documents into DIR\n"
    "  capture [OPTIONS] -o FILE           capture from an analyzer into a document\n"
    "  bus FILE --protocol NAME [OPTIONS]  set up or add a bus from plain settings\n"
    "  find FILE [OPTIONS] QUERY           edges, patterns or bus items, one line per hit\n"
    "  protocols                           the decoders and their parameters\n"
    "\n"
    "Run 'olm COMMAND --help' for the details of a command.\n"
    "Exit status: 0 success, 1 the document could not be read or written, 2 usage error.\n";

// Each command's help text goes to standard output on --help with exit 0, and follows the message
// of a usage error on standard error.
constexpr const char* kInfoHelp =
    "Usage: olm info FILE\n"
    "\n"
    "For every page of the document: its caption, end time and, when known, the rate its\n"
    "samples were taken at; then one line per trace\n"
    "with its index, name, kind (signal or bus), channel, run count and, for a bus, the\n"
    "name of its decoder.\n";

constexpr const char* kDecodeHelp =
    "Usage: olm decode FILE [--page N] [--bus NAME] [--format text|csv]\n"
    "\n"
    "For every bus (or only the bus named NAME) of every page (or only page N, counted\n"
    "from 1): a line '# page N bus NAME decoder NAME', then one tab-separated line per\n"
    "run: start time in ps, end time in ps, the item code as 8 hexadecimal digits and\n"
    "the run's text in hexadecimal radix. Idle runs are included.\n"
    "With --format csv: a header line, then one CSV line per decoded item (idle stretches\n"
    "left out): page, bus, start and end time in ps, item code, text.\n"
    "With -P STACK: the protocol decoder library's decoders; see 'olm decode -P x --help'.\n";

constexpr const char* kConvertHelp =
    "Usage: olm convert IN OUT [--page N] [--rate FREQ]\n"
    "\n"
    "Converts between documents (.olm), value change dumps (.vcd) and sigrok sessions (.sr),\n"
    "each chosen by its extension. From a document, page N (default 1) is written; a\n"
    "dump or a session holds its signals only.\n"
    "  --rate  the sample rate of a session that states none, e.g. 24MHz or 2.4 MHz\n"
    "A session is written at the rate its samples came at when every edge lies on its\n"
    "samples, otherwise at the coarsest rate that keeps every edge.\n";

constexpr const char* kExportHelp =
    "Usage: olm export FILE [--page N] [-o OUT]\n"
    "\n"
    "Writes the state list of page N (default 1) as saved in the document (its columns\n"
    "and range) as tab-separated text with CR LF line ends, to OUT or standard output.\n";

constexpr const char* kSamplesHelp =
    "Usage: olm samples DIR\n"
    "\n"
    "Writes the sample documents i2c_sample.olm, spi_sample.olm, mw_93c46_x16_sample.olm,\n"
    "async_serial_sample.olm and parallel_bus_sample.olm into DIR (made if missing).\n";

constexpr const char* kCaptureHelp =
    "Usage: olm capture [--device DEV] [--mode A8|A16|B8|B16] [--clock FREQ] [--samples N]\n"
    "                   [--channels LIST] [--trigger rise|fall|high|low|disable] [--stream] -o FILE\n"
    "\n"
    "Captures from an analyzer and writes the capture as a document (.olm), a value change\n"
    "dump (.vcd) or a sigrok session (.sr), chosen by the extension of FILE.\n"
    "  --device   olm-sim (default): the simulated OLM-USB analyzer; demo: libsigrok's demo\n"
    "             device; DRIVER[:conn=...]: a libsigrok driver, e.g. fx2lafw\n"
    "  --mode     the OLM-USB mode, default A8 (olm-sim only; A: records on change)\n"
    "  --clock    the sample clock, e.g. 10MHz (default 10MHz, or the device's fastest\n"
    "             clock up to 10 MHz); it must be one the device offers\n"
    "  --samples  the buffer size in samples (default 1000000)\n"
    "  --channels the channels to record, e.g. 0-3,7 (default all)\n"
    "  --trigger  the condition on channel 0 that starts the capture (default disable)\n"
    "  --stream   record to disk as the samples arrive, so the capture is as long as the disk\n"
    "             allows, not memory: FILE must be a document (.olm). --samples is then the\n"
    "             number of samples to keep, with no buffer limit; without it the capture\n"
    "             runs until Ctrl+C (or the device ends). The runs wait in FILE.chNN.part\n"
    "             files beside FILE until the document is written; olm-sim delivers its\n"
    "             samples at the pace of its clock. A disk that fills ends the capture with\n"
    "             a message and writes nothing.\n"
    "Ctrl+C stops the capture early and writes what arrived.\n";

// Filled by ParseArgs; a command's Run gets it only when Help is false and Error is empty.
struct TArgs {
  std::string File;
  int Page = 0;  // 0: all pages
  std::string Bus;
  std::string Output;
  std::string Second;  // a second file name
  std::string Format = "text";
  uint64_t RateHz = 0;  // 0: none given
  bool Help = false;
  std::string Error;
};

// ParseArgs and Capture test every argument with this, so the help option works in any position.
bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

// argv[1] is the command, so parsing starts at argv[2]. The allow flags name the options the
// command takes; an option it does not take starts with '-' and so ends as "unknown option".
// Example: 'olm info a.olm --page 2' fails with "unknown option '--page'". The first error stops
// the loop and is the one kept.
TArgs ParseArgs(int argc, char** argv, bool allowPage, bool allowBus, bool allowOutput, bool allowFormat,
                bool allowSecond, bool allowRate) {
  TArgs a;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and advances i past it, so the loop does not read it again; at the
    // end of argv it records the error and the caller breaks.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        a.Error = "missing value after " + arg;
        return false;
      }
      out = argv[++i];
      return true;
    };
    // Parsing goes on after the help option. An error found later is still recorded, but main
    // shows the help first. An error that breaks the loop before the help option is reached leaves
    // Help false.
    if (IsHelp(argv[i])) {
      a.Help = true;
    } else if (allowPage && arg == "--page") {
      std::string n;
      if (!value(n)) break;
      char* end = nullptr;
      // The checks reject an empty text, trailing characters (end not at the terminator) and
      // values outside 1..1,000,000, which keeps the cast to int in range: "2x" and "0" both fail.
      const long page = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end || page < 1 || page > 1'000'000) {
        a.Error = "invalid page number '" + n + "'";
        break;
      }
      a.Page = static_cast<int>(page);
    } else if (allowBus && arg == "--bus") {
      if (!value(a.Bus)) break;
    } else if (allowOutput && arg == "-o") {
      if (!value(a.Output)) break;
    } else if (allowFormat && arg == "--format") {
      if (!value(a.Format)) break;
      if (a.Format != "text" && a.Format != "csv") {
        a.Error = "unknown format '" + a.Format + "'";
        break;
      }
    } else if (allowRate && arg == "--rate") {
      std::string rate;
      if (!value(rate)) break;
      if (!ParseSampleRate(rate, a.RateHz)) {
        a.Error = "invalid sample rate '" + rate + "' (1 Hz to 1 THz, e.g. 24MHz)";
        break;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      a.Error = "unknown option '" + arg + "'";
      break;
    } else if (a.File.empty()) {
      a.File = arg;
    } else if (allowSecond && a.Second.empty()) {
      a.Second = arg;
    } else {
      a.Error = "unexpected argument '" + arg + "'";
      break;
    }
  }
  // Skipped under the help option, so 'olm info --help' needs no file name.
  if (a.Error.empty() && !a.Help && a.File.empty()) a.Error = "missing file name";
  if (a.Error.empty() && !a.Help && allowSecond && a.Second.empty()) a.Error = "missing output file name";
  return a;
}

// Exit status 2 is the usage error of kUsage.
int UsageError(const std::string& Error, const char* Help) {
  std::cerr << "olm: " << Error << "\n\n" << Help;
  return 2;
}

// Reads the document; on an error prints the reader's message.
bool Load(const std::string& File, TDocumentCollection& Docs) {
  // An empty message means the document was read.
  const std::string error = LoadOLMFile(File, Docs);
  if (error.empty()) return true;
  std::cerr << error << "\n";
  return false;
}

int Info(const TArgs& a) {
  TDocumentCollection docs;
  if (!Load(a.File, docs)) return 1;
  for (size_t p = 0; p < docs.Pages.size(); ++p) {
    TDocument& doc = *docs.Pages[p];
    std::cout << "page " << p + 1 << ": " << doc.Caption << "\n";
    std::cout << "end time: " << Norm(doc.Traces.EndTime) << "\n";
    // A rate of 0 means none is known, and the line is left out.
    if (doc.Traces.SampleRate) std::cout << "sample rate: " << SampleRateText(doc.Traces.SampleRate) << "\n";
    for (int i = 0; i < doc.Traces.Count(); ++i) {
      const TWaveForm& t = *doc.Traces[i];
      std::cout << i << "\t" << t.Data->Name << "\t" << (t.IsBus() ? "bus" : "signal") << "\t" << t.Data->Channel
                << "\t" << t.Data->RunCount();
      if (t.IsBus()) std::cout << "\t" << (t.Decoder ? t.Decoder->Name : std::string("(none)"));
      std::cout << "\n";
    }
  }
  return 0;
}

// Page 0 selects every page; otherwise the 1-based Page is compared with the 0-based Index, so
// Page 2 selects index 1.
bool PageSelected(const TArgs& a, size_t Index) { return a.Page == 0 || static_cast<size_t>(a.Page) == Index + 1; }

int Decode(const TArgs& a) {
  TDocumentCollection docs;
  if (!Load(a.File, docs)) return 1;
  // A page past the end counts as a usage error (2), not a read error.
  if (a.Page > 0 && static_cast<size_t>(a.Page) > docs.Pages.size()) {
    std::cerr << "olm: the document has no page " << a.Page << "\n";
    return 2;
  }
  // With no --bus every bus counts, so a document without buses still succeeds, with no output (or
  // only the CSV header).
  bool found = a.Bus.empty();
  const bool csv = a.Format == "csv";
  // The sink reports a short fwrite as false; the writer then stops sending and Finish reports the
  // failure.
  TDecodedWriter out([](const char* Text, size_t Size) { return std::fwrite(Text, 1, Size, stdout) == Size; });
  // One header for the whole output, before the lines of every bus and page.
  if (csv) out.Append(DecodedCsvHeader);
  for (size_t p = 0; p < docs.Pages.size(); ++p) {
    if (!PageSelected(a, p)) continue;
    TDocument& doc = *docs.Pages[p];
    for (int i = 0; i < doc.Traces.Count(); ++i) {
      TWaveForm& bus = *doc.Traces[i];
      if (!bus.IsBus() || (!a.Bus.empty() && bus.Data->Name != a.Bus)) continue;
      found = true;
      // Set on every bus before it is written, so the texts follow radix 0 (the hexadecimal radix
      // the help text promises) and not the radix the document was saved with.
      bus.Radix = 0;
      if (csv)
        out.Csv(static_cast<int>(p + 1), bus);
      else
        out.Text(static_cast<int>(p + 1), bus);
    }
  }
  if (!found) {
    std::cerr << "olm: no bus named '" << a.Bus << "'\n";
    return 2;
  }
  // Finish flushes the writer's own buffer and says whether every write succeeded; fflush then
  // empties stdio's buffer. A failure in either gives exit 1.
  return out.Finish() && std::fflush(stdout) == 0 ? 0 : 1;
}

// Both names are checked before anything is read, so a bad output extension costs no work.
int Convert(const TArgs& a) {
  for (const std::string& f : {a.File, a.Second})
    if (FileTypeOf(f) != ftOlm && !IsCaptureFile(f))
      return UsageError("unknown file type '." + FileExtension(f) + "'", kConvertHelp);
  TDocumentCollection docs;
  TDocument* doc = nullptr;
  std::string error, warnings;
  // From a document only one page is converted; a dump or session is read into a fresh page of an
  // empty collection.
  if (FileTypeOf(a.File) == ftOlm) {
    if (!Load(a.File, docs)) return 1;
    const size_t page = a.Page > 0 ? static_cast<size_t>(a.Page) : 1;
    if (page > docs.Pages.size()) {
      std::cerr << "olm: the document has no page " << page << "\n";
      return 2;
    }
    doc = docs.Pages[page - 1].get();
  } else {
    doc = docs.CreatePage();
    error = ReadCaptureFile(a.File, *doc, warnings, a.RateHz);
    if (!error.empty()) {
      std::cerr << "olm: " << error << "\n";
      // The hint appears only when no --rate was given and the message begins with that text
      // (rfind at position 0 tests for a prefix).
      if (a.RateHz == 0 && error.rfind("metadata: no samplerate", 0) == 0)
        std::cerr << "olm: give the rate with --rate FREQ\n";
      return 1;
    }
  }
  // The reader's warnings come as lines; each is printed with the tool's prefix, and empty lines
  // are skipped.
  std::istringstream lines(warnings);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) std::cerr << "olm: " << line << "\n";
  if (FileTypeOf(a.Second) == ftOlm) {
    // A failed save may come back without a message, and "cannot write" is used instead.
    if (!SaveDocumentToFile(*doc, a.Second, error)) error = error.empty() ? "cannot write" : error;
  } else {
    error = WriteCaptureFile(*doc, a.Second);
  }
  if (!error.empty()) {
    std::cerr << "olm: " << error << "\n";
    return 1;
  }
  return 0;
}

int Export(const TArgs& a) {
  TDocumentCollection docs;
  if (!Load(a.File, docs)) return 1;
  const size_t page = a.Page > 0 ? static_cast<size_t>(a.Page) : 1;
  if (page > docs.Pages.size()) {
    std::cerr << "olm: the document has no page " << page << "\n";
    return 2;
  }
  // The page's state list as saved in the document; the help text promises CR LF line ends.
  const std::string text = docs.Pages[page - 1]->StateList.ExportText();
  if (a.Output.empty()) {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream state reports a failed write to standard output as exit 1.
    return std::cout.good() ? 0 : 1;
  }
  std::string error;
  // On failure the function fills error, which is printed with exit 1.
  if (!ReplaceFileWithText(a.Output, text, error)) {
    std::cerr << "olm: " << error << "\n";
    return 1;
  }
  return 0;
}

int Samples(int argc, char** argv) {
  // The help option as the first argument wins even when more arguments follow.
  if (argc >= 3 && IsHelp(argv[2])) {
    std::cout << kSamplesHelp;
    return 0;
  }
  // Exactly one folder: 'olm samples' gives "missing folder", two folders give "too many
  // arguments".
  if (argc != 3) return UsageError(argc < 3 ? "missing folder" : "too many arguments", kSamplesHelp);
  const std::string error = WriteSampleDocuments(argv[2]);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}

// Set by the SIGINT handler and polled by RunUntilDone; the atomic makes the store visible to the
// polling loop. It is never cleared.
std::atomic<bool> Interrupted{false};

// C linkage, as std::signal takes a C handler.
extern "C" void OnInterrupt(int) { Interrupted.store(true); }

// Plain hertz, without a unit prefix: 10000000 becomes "10000000 Hz".
std::string FrequencyArgText(uint64_t Hz) { return std::to_string(Hz) + " Hz"; }

// Runs the job; Ctrl+C stops it and keeps what arrived.
TCaptureResult RunUntilDone(TCaptureJob& Job) {
  // The handler goes in before Start, so a Ctrl+C at any point of the job stops it instead of
  // ending the tool.
  std::signal(SIGINT, OnInterrupt);
  Job.Start();
  while (!Job.Done()) {
    // Once the flag is set, Stop is called on each 20 ms poll until the job reports done.
    if (Interrupted.load()) Job.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After the job, Ctrl+C again ends the tool, for instance while the document is being written.
  std::signal(SIGINT, SIG_DFL);
  return Job.Finish();
}

// A capture recorded to disk as it arrives; Samples limits it ("": none).
int StreamCapture(const std::shared_ptr<TCaptureDevice>& Device, TCaptureSettings Settings,
                  const std::string& Samples, const std::string& Output) {
  // UINT64_MAX stands for no limit; an empty Samples keeps it, and the check's empty message means
  // the text was valid.
  uint64_t limit = UINT64_MAX;
  if (!CheckStreamSamplesText(Samples, limit).empty())
    return UsageError("invalid sample count '" + Samples + "'", kCaptureHelp);
  // A device that needs a limit of its own gets one from the count.
  Settings.Samples = static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX));
  // The spool keeps the runs in part files named after Output until the document is written.
  TCaptureSpool spool(Output);
  TCaptureJob job(Device, Settings, spool, limit);
  bool written = false;
  std::string writeError;
  // Written on the job's thread, while the tool still answers Ctrl+C.
  job.AfterCapture = [&] {
    // The lambda holds written and writeError by reference; both outlive the job, because
    // RunUntilDone returns only after Finish.
    written = SaveSpooledCapture(spool, writeError);
    return std::string();
  };
  const TCaptureResult result = RunUntilDone(job);
  const std::string& name = Device->Description().Name;
  if (!result.Error.empty()) std::cerr << "olm: " << name << ": " << result.Error << "\n";
  if (!writeError.empty()) std::cerr << "olm: " << writeError << "\n";
  // Errors were printed above; with none, the only reason left is that no samples arrived, and an
  // untriggered capture says so.
  if (!written) {
    if (result.Error.empty() && writeError.empty())
      std::cerr << "olm: nothing was captured" << (result.Triggered ? "" : " (the trigger never came)") << "\n";
    return 1;
  }
  // The summary goes to standard error, like every message of the tool.
  std::cerr << "olm: " << result.Samples << " samples at " << FrequencyArgText(Settings.ClockHz) << " from " << name
            << (result.Stopped ? " (stopped early)" : "")
            << (spool.RunLimitReached() ? " (a signal holds as many runs as a document can)" : "") << "\n";
  // A device error still gives exit 1 when what arrived was written.
  return result.Error.empty() ? 0 : 1;
}

// Parses its own arguments. Every option but --stream takes a value, and a repeated option keeps
// its last value. The help option exits at once when met.
int Capture(int argc, char** argv) {
  std::string device = "olm-sim", mode, clock, samples, channels, trigger, output;
  bool stream = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (IsHelp(argv[i])) {
      std::cout << kCaptureHelp;
      return 0;
    }
    if (arg == "--stream") {
      stream = true;
      continue;
    }
    // Maps an option to the string it fills; nullptr marks an unknown option.
    std::string* target = arg == "--device"     ? &device
                          : arg == "--mode"     ? &mode
                          : arg == "--clock"    ? &clock
                          : arg == "--samples"  ? &samples
                          : arg == "--channels" ? &channels
                          : arg == "--trigger"  ? &trigger
                          : arg == "-o"         ? &output
                                                : nullptr;
    if (!target) return UsageError("unknown option '" + arg + "'", kCaptureHelp);
    if (i + 1 >= argc) return UsageError("missing value after " + arg, kCaptureHelp);
    *target = argv[++i];
  }
  // The output checks come before the device is opened, so a usage error touches no device.
  if (output.empty()) return UsageError("missing -o FILE", kCaptureHelp);
  if (stream && FileTypeOf(output) != ftOlm)
    return UsageError("--stream records to a document (.olm) only, not to '" + output + "'", kCaptureHelp);
  if (FileTypeOf(output) != ftOlm && !IsCaptureFile(output))
    return UsageError("unknown file type '." + FileExtension(output) + "'", kCaptureHelp);

  TCaptureSettings settings;
  // Only the exact name "olm-sim" selects the simulator; any other name, "demo" included, goes to
  // OpenSigrokDevice.
  const bool simulated = device == "olm-sim";
  if (!mode.empty()) {
    if (!simulated) return UsageError("--mode applies to the olm-sim device only", kCaptureHelp);
    settings.Mode = ParseModeName(mode);
    // A negative mode marks an unknown name; ParseTriggerName below does the same for triggers.
    if (settings.Mode < 0) return UsageError("unknown mode '" + mode + "'", kCaptureHelp);
  }
  // Without --channels the mask keeps its default, which the help text gives as all channels.
  if (!channels.empty() && !ParseChannelList(channels, settings.ChannelMask))
    return UsageError("invalid channel list '" + channels + "'", kCaptureHelp);
  if (!trigger.empty()) {
    settings.Trigger = ParseTriggerName(trigger);
    if (settings.Trigger < 0) return UsageError("unknown trigger '" + trigger + "'", kCaptureHelp);
  }

  std::shared_ptr<TCaptureDevice> dev;
  if (simulated) {
    // Streamed, it keeps the pace of its clock, as a device would.
    dev = std::make_shared<TSimulatedDevice>(DemoPattern(), stream);
  } else {
    std::string error;
    dev = OpenSigrokDevice(device, error);
    if (!dev) {
      std::cerr << "olm: " << error << "\n";
      return 1;
    }
  }
  const TDeviceDescription& info = dev->Description();

  // The clock: one the device offers.
  std::vector<uint64_t> offered = info.SampleRates;
  // A device that lists no rates is offered the tool's own clock texts instead; texts that do not
  // parse are dropped.
  if (offered.empty())
    for (const std::string& text : SampleClockTexts()) {
      int64_t hz = 0;
      if (StrToFrequency(text, hz)) offered.push_back(static_cast<uint64_t>(hz));
    }
  // Default: the fastest offer at or below 10 MHz. With offers 1, 12 and 24 MHz it is 1 MHz; with
  // only 12 and 24 MHz none qualifies and the last in the list, 24 MHz, is taken. With no offers
  // ClockHz stays 0.
  if (clock.empty()) {
    settings.ClockHz = 0;
    for (uint64_t hz : offered)
      if (hz <= 10000000 && hz > settings.ClockHz) settings.ClockHz = hz;
    if (settings.ClockHz == 0 && !offered.empty()) settings.ClockHz = offered.back();
  } else {
    int64_t hz = 0;
    // The clock must parse and be positive, then match an offer exactly: "10.5MHz" against an
    // offer of 10 MHz fails and lists the offers.
    if (!StrToFrequency(clock, hz) || hz <= 0) return UsageError("invalid clock '" + clock + "'", kCaptureHelp);
    settings.ClockHz = static_cast<uint64_t>(hz);
    bool known = false;
    for (uint64_t o : offered) known = known || o == settings.ClockHz;
    if (!known) {
      std::string list;
      for (uint64_t o : offered) list += (list.empty() ? "" : ", ") + FrequencyArgText(o);
      return UsageError("the device offers no clock of " + FrequencyArgText(settings.ClockHz) + " (it offers " +
                            list + ")",
                        kCaptureHelp);
    }
  }
#ifdef SIGXFSZ
  // A file-size limit fails the write, which says so, instead of ending the tool.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // Streaming branches off before the default count and the buffer check, since a streamed capture
  // has no buffer limit.
  if (stream) return StreamCapture(dev, settings, samples, output);
  if (samples.empty()) samples = "1000000";
  // The simulator is checked against the limits of its mode, other devices against their
  // MaxSamples; on success settings.Samples holds the count.
  const std::string bufferError = simulated ? CheckBufferText(samples, settings.Mode, settings.Samples)
                                            : CheckBufferText(samples, info.Name, info.MaxSamples, settings.Samples);
  if (!bufferError.empty()) return UsageError(bufferError, kCaptureHelp);

  TCaptureJob job(dev, settings);
  TCaptureResult result = RunUntilDone(job);
  // An error with data in the buffer still writes the document, and the status at the end becomes
  // 1.
  if (!result.Error.empty()) {
    std::cerr << "olm: " << info.Name << ": " << result.Error << "\n";
    if (result.Buffer.empty()) return 1;
  }
  if (result.Buffer.empty()) {
    std::cerr << "olm: nothing was captured" << (result.Triggered ? "" : " (the trigger never came)") << "\n";
    return 1;
  }

  TDocumentCollection docs;
  // The buffer becomes a fresh page, using the rate and format the job reports.
  TDocument* doc = docs.CreatePage();
  std::string error =
      doc->HandOverCapture(result.Buffer.data(), result.Buffer.size(), result.RateMHz, result.Format);
  if (error.empty()) {
    if (FileTypeOf(output) == ftOlm) {
      // Like convert: a save without a message is reported as "cannot write".
      if (!SaveDocumentToFile(*doc, output, error)) error = error.empty() ? "cannot write" : error;
    } else {
      error = WriteCaptureFile(*doc, output);
    }
  }
  if (!error.empty()) {
    std::cerr << "olm: " << error << "\n";
    return 1;
  }
  std::cerr << "olm: " << result.Samples << " samples at " << FrequencyArgText(settings.ClockHz) << " from "
            << info.Name << (result.Stopped ? " (stopped early)" : "") << "\n";
  return result.Error.empty() ? 0 : 1;
}

}  // namespace

// No command prints the usage to standard error with exit 2; --help and --version answer before
// anything else is set up.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  if (IsHelp(argv[1])) {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "olm " OLM_VERSION_TEXT "\n";
    return 0;
  }
  // The flags follow the order of ParseArgs's allow parameters.
  struct TCommand {
    const char* Name;
    const char* Help;
    bool Page, Bus, Output, Format, Second, Rate;
    int (*Run)(const TArgs&);
  } commands[] = {
      {"info", kInfoHelp, false, false, false, false, false, false, Info},
      {"decode", kDecodeHelp, true, true, false, true, false, false, Decode},
      {"export", kExportHelp, true, false, true, false, false, false, Export},
      {"convert", kConvertHelp, true, false, false, false, true, true, Convert},
  };
  // A document it saves keeps its marks in the user's cache, where the
  // analyzer finds them when it opens the document.
  SetRunMarksFolder(DefaultRunMarksFolder());
  // These commands parse their own arguments.
  if (command == "samples") return Samples(argc, argv);
  if (command == "capture") return Capture(argc, argv);
  if (command == "bus") return BusCommand(argc, argv);
  if (command == "find") return FindCommand(argc, argv);
  // A decode that asks for the library must be caught here, before the table's decode would reject
  // -P as an unknown option.
  if (command == "decode" && WantsLibraryDecode(argc, argv)) return LibraryDecode(argc, argv);
  if (command == "protocols") return ProtocolsCommand(argc, argv);
  for (const auto& c : commands) {
    if (command != c.Name) continue;
    const TArgs a = ParseArgs(argc, argv, c.Page, c.Bus, c.Output, c.Format, c.Second, c.Rate);
    if (a.Help) {
      std::cout << c.Help;
      return 0;
    }
    if (!a.Error.empty()) return UsageError(a.Error, c.Help);
    return c.Run(a);
  }
  // Reached for any name that neither the commands above nor the table know.
  std::cerr << "olm: unknown command '" << command << "'\n\n" << kUsage;
  return 2;
}
