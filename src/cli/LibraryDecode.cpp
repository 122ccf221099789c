/*
 * Runs the decode command for a -P stack. It parses the stack text and loads a document page or
 * capture. A lone decoder may be answered by a built-in decoder; otherwise the protocol decoder
 * library decodes the stack. On the library path, MakeStack turns the -P entries into
 * TSrdStackEntry values and gathers the bottom decoder's lines as run ends. ParseShown turns -A
 * into one class set per stack level, and a sample clock is chosen from the lines. Each annotation
 * the library emits goes through the take callback, which filters it and prints it as text or CSV.
 * The file is never written.
 */
#include "cli/LibraryDecode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/Document.h"
#include "cli/CommandArgs.h"
#include "file/DecodedCsv.h"
#include "file/DocumentFile.h"
#include "file/FileTypes.h"
#include "protocols/NativeForLibrary.h"
#include "protocols/SrdFeed.h"

namespace {

constexpr const char* kHelp =
    "Usage: olm decode FILE -P STACK [-A ROWS] [--page N] [--format text|csv] [--library]\n"
    "\n"
    "Decodes the signals of FILE (.olm, .vcd or .sr) with the protocol decoder library, as\n"
    "sigrok-cli does, and prints each annotation as 'DECODER-1: TEXT' in the order the\n"
    "decoders emit them; the file is not changed.\n"
    "  -P  decoders separated by ',', each stacked on the one before, each with\n"
    "      ':key=value' for a line (the decoder's channel id and a trace name or channel\n"
    "      number) or an option, e.g. -P i2c:scl=SCL:sda=SDA,eeprom24xx\n"
    "  -A  the annotations shown: DECODER for all of its classes, DECODER=ROW:CLASS for\n"
    "      some rows or classes, several separated by ','; without -A every decoder's\n"
    "  --format csv  one line per annotation: page, decoder, start and end in ps, the class\n"
    "      as 8 hexadecimal digits, the text\n"
    "  --library  the library's decoder also where a built-in one answers: i2c, spi with\n"
    "      cs, uart on one line and parallel without clk, with options the built-in decoder\n"
    "      takes and -A naming the decoder alone, are decoded by the built-in decoders\n"
    "      (quicker, and with their own texts)\n"
    "Run 'olm protocols' for the built-in decoders; the library's are listed by sigrok-cli -L.\n";

// One -P decoder: its id and the key=value pairs after it, in order, with duplicates kept.
struct TStackText {
  std::string Id;
  std::vector<std::pair<std::string, std::string>> Pairs;
};

// Always returns at least one piece: "" gives [""] and "a," gives ["a", ""].
std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    const size_t at = Text.find(Separator, from);
    out.push_back(Text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// Decoders are split at ',' and fields at ':', so neither character can appear in a value; a pair
// splits at its first '='. E.g. "i2c:scl=SCL:sda=SDA,eeprom24xx" gives i2c with pairs scl=SCL and
// sda=SDA, then eeprom24xx with none. An empty -P, or an empty piece, gives the nameless-decoder
// error.
bool ParseStack(const std::string& Text, std::vector<TStackText>& Stack, std::string& Error) {
  for (const std::string& part : Split(Text, ',')) {
    const std::vector<std::string> fields = Split(part, ':');
    TStackText entry{fields[0], {}};
    if (entry.Id.empty()) {
      Error = "a decoder without a name in '" + Text + "'";
      return false;
    }
    for (size_t i = 1; i < fields.size(); ++i) {
      const size_t eq = fields[i].find('=');
      if (eq == std::string::npos || eq == 0) {
        Error = "expected key=value, not '" + fields[i] + "'";
        return false;
      }
      entry.Pairs.emplace_back(fields[i].substr(0, eq), fields[i].substr(eq + 1));
    }
    Stack.push_back(entry);
  }
  return true;
}

// The classes shown of each decoder of the stack, by position; all when a
// decoder is named alone, none of a decoder -A leaves out.
bool ParseShown(const std::string& Text, const std::vector<TSrdStackEntry>& Stack,
                std::vector<std::set<int>>& Shown, std::string& Error) {
  // One empty set per stack level, so a decoder that -A never names shows nothing.
  Shown.assign(Stack.size(), {});
  for (const std::string& part : Split(Text, ',')) {
    const size_t eq = part.find('=');
    const std::string id = part.substr(0, eq);
    // When a decoder appears twice in the stack, the first entry with that id gets the classes.
    const auto at = std::find_if(Stack.begin(), Stack.end(), [&](const TSrdStackEntry& E) { return E.Id == id; });
    if (at == Stack.end()) {
      Error = "-A names '" + id + "', which is not in the stack";
      return false;
    }
    // Every stack entry's Id comes from a decoder that FindSrdDecoder returned in MakeStack.
    const TSrdDecoder& decoder = *FindSrdDecoder(id);
    std::set<int>& shown = Shown[static_cast<size_t>(at - Stack.begin())];
    // A decoder named alone shows every class index of its annotations.
    if (eq == std::string::npos) {
      for (size_t c = 0; c < decoder.Annotations.size(); ++c) shown.insert(static_cast<int>(c));
      continue;
    }
    // A class by its id, else a row (uart's "rx-data" names both: the class wins).
    for (const std::string& name : Split(part.substr(eq + 1), ':')) {
      bool found = false;
      for (size_t c = 0; c < decoder.Annotations.size(); ++c)
        if (decoder.Annotations[c].first == name) {
          shown.insert(static_cast<int>(c));
          found = true;
        }
      // A row is tried only when no class matched, and a matching row adds all of its classes.
      for (const TSrdRow& row : decoder.Rows)
        if (!found && row.Id == name) {
          shown.insert(row.Classes.begin(), row.Classes.end());
          found = true;
        }
      if (!found) {
        Error = id + " has no annotation row or class '" + name + "'";
        return false;
      }
    }
  }
  return true;
}

// A trace by name, else by channel number.
TWaveForm* LineNamed(const TWaveFormList& Traces, const std::string& Name) {
  for (int i = 0; i < Traces.Count(); ++i)
    if (!Traces[i]->IsBus() && Traces[i]->Data->Name == Name) return Traces[i];
  char* end = nullptr;
  const long number = std::strtol(Name.c_str(), &end, 10);
  if (Name.empty() || *end) return nullptr;
  for (int i = 0; i < Traces.Count(); ++i)
    if (!Traces[i]->IsBus() && Traces[i]->Data->Channel == number) return Traces[i];
  return nullptr;
}

int UsageError(const std::string& Error) {
  std::cerr << "olm: " << Error << "\n\n" << kHelp;
  return 2;
}

}  // namespace

// Any "-P" among the arguments after the command selects this decode path.
bool WantsLibraryDecode(int argc, char** argv) {
  for (int i = 2; i < argc; ++i)
    if (!std::strcmp(argv[i], "-P")) return true;
  return false;
}

namespace {

struct TDecodeArgs {
  std::string File, Stack, Shown, Format = "text";
  int Page = 1;
  bool Help = false, Library = false;
  std::string Error;
};

TDecodeArgs ParseDecodeArgs(int argc, char** argv) {
  TDecodeArgs a;
  a.Error = WalkArgs(argc, argv, {"-P", "-A", "--page", "--format"}, {"--library"}, a.File, a.Help,
                     [&](const std::string& Option, const std::string& Value) -> std::string {
                       if (Option == "-P") a.Stack = Value;
                       if (Option == "-A") a.Shown = Value;
                       if (Option == "--format") a.Format = Value;
                       if (Option == "--page") return ParsePageNumber(Value, a.Page);
                       return {};
                     });
  // --library is a flag that WalkArgs only skips, so a separate scan finds it.
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == "--library") a.Library = true;
  if (a.Error.empty() && a.Format != "text" && a.Format != "csv") a.Error = "unknown format '" + a.Format + "'";
  return a;
}

// The library's stack from the parsed -P text: the bottom decoder's channel keys
// pick lines of Traces (appended to Lines), every other key is an option.
std::string MakeStack(const std::vector<TStackText>& Entries, const TWaveFormList& Traces,
                      std::vector<TSrdStackEntry>& Stack, std::vector<const TRunEnds*>& Lines) {
  // Only level 0 takes channels. Every key of a stacked decoder, and any bottom key that names no
  // channel, becomes an option.
  for (size_t level = 0; level < Entries.size(); ++level) {
    const TSrdDecoder* decoder = FindSrdDecoder(Entries[level].Id);
    if (!decoder) return "unknown decoder '" + Entries[level].Id + "'";
    TSrdStackEntry entry{decoder->Id, {}, {}};
    for (const auto& [key, value] : Entries[level].Pairs) {
      const bool channel =
          level == 0 && std::any_of(decoder->Channels.begin(), decoder->Channels.end(),
                                    [&](const TSrdChannel& C) { return C.Id == key; });
      if (!channel) {
        entry.Options[key] = value;
        continue;
      }
      const TWaveForm* trace = LineNamed(Traces, value);
      if (!trace) return "no signal named '" + value + "' for " + key;
      // Channels maps a channel id to its index in Lines. E.g. scl=SCL then sda=SDA give scl 0 and
      // sda 1, with Lines holding pointers to the SCL and SDA run ends inside the loaded document.
      entry.Channels[key] = static_cast<int>(Lines.size());
      Lines.push_back(&trace->Data->RunEnds);
    }
    Stack.push_back(entry);
  }
  return {};
}

// The built-in decoder for Entry, where one answers for it: a bus on Doc named
// as the library's instance, printed as the library's annotations would be.
// -1 when none answers.
int NativeDecode(const TStackText& Entry, TDocument& Doc, int Page, bool Csv) {
  // Named id + "-1" so its output names the instance as the library path would.
  TBusSetup setup;
  setup.Name = Entry.Id + "-1";
  auto lineOf = [&](const std::string& Name) { return LineNamed(Doc.Traces, Name); };
  // NativeSettingsFor decides whether a built-in decoder covers this entry. When it declines, -1
  // sends the caller on to the library.
  if (!NativeSettingsFor(Entry.Id, Entry.Pairs, lineOf, setup.Settings)) return -1;
  std::string error;
  // The bus is added to the loaded document only, which is never saved.
  TWaveForm* bus = Doc.AddBus(setup, &error);
  if (!bus) {
    std::cerr << "olm: " << error << "\n";
    return 1;
  }
  TDecodedWriter out([](const char* Text, size_t Size) { return std::fwrite(Text, 1, Size, stdout) == Size; });
  if (Csv) {
    out.Append(DecodedCsvHeader);
    out.Csv(Page, *bus);
  } else {
    out.Annotations(*bus);
  }
  // A failure of the writer or of the flush gives 1.
  return out.Finish() && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int LibraryDecode(int argc, char** argv) {
  const TDecodeArgs a = ParseDecodeArgs(argc, argv);
  if (a.Help) {
    std::cout << kHelp;
    return 0;
  }
  if (!a.Error.empty()) return UsageError(a.Error);
  const std::string& file = a.File;
  const int page = a.Page;

  std::string error;
  std::vector<TStackText> entries;
  if (!ParseStack(a.Stack, entries, error)) return UsageError(error);

  // The document: a page of an .olm file, or the signals of a dump or session.
  TDocumentCollection docs;
  TDocument* doc = nullptr;
  if (FileTypeOf(file) == ftOlm) {
    if (const std::string e = LoadOLMFile(file, docs); !e.empty()) {
      std::cerr << e << "\n";
      return 1;
    }
    if (static_cast<size_t>(page) > docs.Pages.size()) {
      std::cerr << "olm: the document has no page " << page << "\n";
      return 2;
    }
    doc = docs.Pages[page - 1].get();
  } else if (IsCaptureFile(file)) {
    doc = docs.CreatePage();
    std::string warnings;
    if (const std::string e = ReadCaptureFile(file, *doc, warnings); !e.empty()) {
      std::cerr << "olm: " << e << "\n";
      return 1;
    }
  } else {
    return UsageError("unknown file type '." + FileExtension(file) + "'");
  }

  const bool csv = a.Format == "csv";
  // The built-in path is tried only for a lone decoder, without --library, and with -A absent or
  // naming just that decoder, since NativeDecode prints with no class filter.
  if (!a.Library && entries.size() == 1 && (a.Shown.empty() || a.Shown == entries[0].Id))
    if (const int status = NativeDecode(entries[0], *doc, page, csv); status >= 0) return status;

  // The library's decoders are asked for only after the built-in path declined; an error here is
  // exit status 1.
  SrdDecoders(&error);
  if (!error.empty()) {
    std::cerr << "olm: " << error << "\n";
    return 1;
  }
  std::vector<TSrdStackEntry> stack;
  std::vector<const TRunEnds*> lines;
  if (std::string e = MakeStack(entries, doc->Traces, stack, lines); !e.empty()) return UsageError(e);
  std::vector<std::set<int>> shown;
  // Without -A, shown stays empty and take passes every annotation.
  if (!a.Shown.empty() && !ParseShown(a.Shown, stack, shown, error)) return UsageError(error);

  // The clock turns sample numbers into times. A note about the choice goes to stderr, leaving
  // stdout to the annotations.
  const TSampleClock clock = ChooseSampleClock(lines, doc->Traces.SampleRate);
  if (const std::string note = SampleClockNote(clock); !note.empty()) std::cerr << "olm: " << note << "\n";

  // The CSV header is printed once, before the library emits anything.
  if (csv) std::fputs(DecodedCsvHeader, stdout);
  auto take = [&](const TSrdAnnotation& A) {
    if (!shown.empty() && !shown[static_cast<size_t>(A.Level)].count(A.Class)) return;
    const std::string inst = stack[static_cast<size_t>(A.Level)].Id + "-1";
    // Only the first of an annotation's texts is printed; an annotation with no text prints an
    // empty one.
    const std::string text = A.Texts.empty() ? std::string() : A.Texts[0];
    if (!csv) {
      std::printf("%s: %s\n", inst.c_str(), text.c_str());
      return;
    }
    const int64_t start = clock.TimeOf(A.Start);
    // The CSV end is inclusive: one ps before the time of sample End. An annotation whose End is
    // not after Start ends at its own start.
    const int64_t end = A.End > A.Start ? clock.TimeOf(A.End) - 1 : start;
    // Lines end in CRLF, and the class prints as 8 hexadecimal digits.
    std::printf("%d,%s,%lld,%lld,%08X,%s\r\n", page, CsvField(inst).c_str(), static_cast<long long>(start),
                static_cast<long long>(end),
                static_cast<unsigned>(A.Class), CsvField(text).c_str());
  };
  // take runs for each annotation as it is emitted, so output appears in the library's order.
  error = DecodeWithLibrary(stack, lines, clock, take);
  if (!error.empty()) {
    std::cerr << "olm: " << error << "\n";
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
