/*
 * Wraps one decoder of the library as a bus protocol. The constructor builds its parameter list
 * from the decoder's metadata, and Apply and Settings keep the chosen values. Decode calls Run,
 * which maps the bus's sources to the decoder's channels, builds a stack of one or two decoders,
 * picks a sample clock and keeps only the top decoder's chosen classes as picosecond ranges with
 * texts. Decode then lays those out as the bus's runs, each run's value an index into Texts and
 * Ranges. SaveToStream and ReadRecord store the decoder id and settings as escaped key=value
 * lines.
 */
#include "protocols/SrdProtocol.h"

#include <algorithm>
#include <cctype>

#include "base/LittleEndian.h"
#include "base/OLMContainer.h"
#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "protocols/SrdFeed.h"

namespace {

// Separates the forms of an item's text, longest first, in one string.
constexpr char kFormSeparator = '\x1f';

constexpr const char* kRow = "annotations";
constexpr const char* kStack = "stack";
constexpr const char* kStackRow = "stack_annotations";
// A record larger than this is not one we wrote.
constexpr uint32_t kMaxRecordText = 1 << 20;

// The library speaks UTF-8; the program's texts are Latin-1 bytes.
std::string Latin1(const std::string& Utf8) {
  // ASCII passes through, and lead bytes C2 and C3 cover U+0080 to U+00FF. Any other lead byte, or
  // C2 or C3 at the very end, becomes '?' and its continuation bytes are skipped. A stray
  // continuation byte is dropped.
  std::string out;
  for (size_t i = 0; i < Utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(Utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < Utf8.size()) {
      // The low two bits of the lead byte are joined with the next byte's low six. For example, C3
      // A9 gives (3 << 6) | 0x29 = 0xE9.
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(Utf8[++i]) & 0x3F));
    } else if ((c & 0xC0) == 0xC0) {
      out += '?';
      while (i + 1 < Utf8.size() && (static_cast<unsigned char>(Utf8[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

bool SameIgnoringCase(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// The decoders a bus of Decoder can stack on top: those taking what it gives.
std::vector<std::string> Stackable(const TSrdDecoder& Decoder) {
  std::vector<std::string> out;
  for (const TSrdDecoder& d : SrdDecoders())
    if (d.TakesFrom(Decoder)) out.push_back(d.Id);
  return out;
}

// What a bus can show, as sigrok-cli's -A names it: an annotation row, or a
// single class (a name that is both is the class).
std::vector<std::string> ShownChoices(const TSrdDecoder& Decoder) {
  // Rows come first, then only the classes whose id no row already uses, so a name shared by a row
  // and a class is offered once.
  std::vector<std::string> ids;
  for (const TSrdRow& r : Decoder.Rows) ids.push_back(r.Id);
  for (const auto& [id, desc] : Decoder.Annotations)
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return ids;
}

// What a new bus shows: the first row of data, else the first row that holds
// neither single bits nor warnings, else the first.
std::string DefaultShown(const TSrdDecoder& Decoder) {
  // Matching is by substring. A row named "data-bits" contains "bit", so the first loop passes it
  // over. A decoder without rows gets "".
  auto has = [](const std::string& Id, const char* Part) { return Id.find(Part) != std::string::npos; };
  for (const TSrdRow& r : Decoder.Rows)
    if (has(r.Id, "data") && !has(r.Id, "bit")) return r.Id;
  for (const TSrdRow& r : Decoder.Rows)
    if (!has(r.Id, "bit") && !has(r.Id, "warning")) return r.Id;
  return Decoder.Rows.empty() ? std::string() : Decoder.Rows.front().Id;
}

// The classes Shown names (DefaultShown for ""): a class by its id, else a
// row's; every class for a name that is neither.
std::vector<int> ShownClasses(const TSrdDecoder& Decoder, const std::string& Shown) {
  // Classes are searched before rows, so a name used by both picks the single class. A name
  // matching neither gives every class: with three classes, {0, 1, 2}.
  const std::string name = Shown.empty() ? DefaultShown(Decoder) : Shown;
  for (size_t c = 0; c < Decoder.Annotations.size(); ++c)
    if (Decoder.Annotations[c].first == name) return {static_cast<int>(c)};
  for (const TSrdRow& r : Decoder.Rows)
    if (r.Id == name) return r.Classes;
  std::vector<int> all(Decoder.Annotations.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  return all;
}

TParamList ParamsOf(const TSrdDecoder& D) {
  TParamList params;
  for (const TSrdChannel& c : D.Channels)
    params.push_back(LineParam(c.Id, Latin1(c.Name), Latin1(c.Desc + (c.Optional ? " (optional)" : ""))));
  for (const TSrdOption& o : D.Options) {
    if (!o.Values.empty()) {
      std::vector<std::string> values;
      for (const std::string& v : o.Values) values.push_back(Latin1(v));
      params.push_back(ChoiceParam(o.Id, Latin1(o.Desc), Latin1(o.Default), "", values));
    } else if (o.Number) {
      // Whole-number options get a number parameter bounded at a quarter of the int64 range.
      // Options marked Real fall through to a text parameter, like any other untyped option.
      params.push_back(NumberParam(o.Id, Latin1(o.Desc), o.Default, "", INT64_MIN / 4, INT64_MAX / 4));
    } else {
      params.push_back(TextParam(o.Id, Latin1(o.Desc), Latin1(o.Default), ""));
    }
  }
  const std::vector<std::string> shown = ShownChoices(D);
  // The "annotations" choice is added only when the decoder has at least one row or class.
  if (!shown.empty())
    params.push_back(ChoiceParam(kRow, "Annotations", DefaultShown(D), "The annotation row or class the bus shows.",
                                 shown));
  std::vector<std::string> stack = Stackable(D);
  if (!stack.empty()) {
    // The leading "" choice stands for no stacked decoder.
    stack.insert(stack.begin(), "");
    params.push_back(ChoiceParam(kStack, "Stacked decoder", "", "A decoder that reads this one's output.", stack));
    params.push_back(TextParam(kStackRow, "Its annotations", "", "The stacked decoder's row the bus shows."));
  }
  return params;
}

// Only backslash and newline are escaped, so every key=value pair stays on one line of the saved
// record. Unescape reverses this and keeps a trailing lone backslash as it is.
std::string Escape(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\\' && i + 1 < Text.size()) {
      ++i;
      out += Text[i] == 'n' ? '\n' : Text[i];
    } else {
      out += Text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<TProtInfo> SrdProtocolTable() {
  std::vector<TProtInfo> rows;
  const std::vector<TSrdDecoder>& decoders = SrdDecoders();
  if (decoders.empty()) return rows;
  // The group entry comes first, followed only by decoders that take "logic", each registered
  // under kSrdPrefix plus its id. Without the library the table is empty.
  rows.push_back({"gprosrd", "Decoder Library", "The protocol decoders of libsigrokdecode", {pgLibrary}, {pgGroup}, 0, 0});
  for (const TSrdDecoder& d : decoders)
    if (d.TakesLogic())
      rows.push_back({kSrdPrefix + d.Id, Latin1(d.Name), Latin1(d.LongName + ": " + d.Desc), {}, {pgLibrary}, 0, 0});
  return rows;
}

TSrdProtocol::TSrdProtocol(const TProtInfo& Info) : TProtocol(Info) {
  // For a decoder the library lacks, Declared stays empty, while Values, set by Apply or
  // ReadRecord, are still kept and saved.
  if (const TSrdDecoder* d = FindSrdDecoder(DecoderId())) Declared = ParamsOf(*d);
}

const TParamList& TSrdProtocol::Params() const { return Declared; }

bool TSrdProtocol::MatchesLineName(const TParamDecl& Line, const std::string& Signal) const {
  return SameIgnoringCase(Signal, Line.Name) || SameIgnoringCase(Signal, Line.Caption);
}

void TSrdProtocol::Apply(const TBusSettings& Settings) {
  TProtocol::Apply(Settings);
  Values = Settings.Values;
}

TBusSettings TSrdProtocol::Settings() const {
  TBusSettings s = TProtocol::Settings();
  s.Values = Values;
  for (const TParamDecl& p : Declared)
    if (p.Kind != pkLine && p.Kind != pkLineList && !s.Values.count(p.Name)) s.Values[p.Name] = p.Default;
  return s;
}

std::string TSrdProtocol::Value(const std::string& Key) const { return ParamValue(Declared, Values, Key); }

// The stack over the owner's sources; Problem-style message or "".
std::string TSrdProtocol::Run(std::vector<std::pair<int64_t, int64_t>>& AllRanges, std::vector<std::string>& AllTexts) {
  std::string error;
  // Called to learn why the library has no decoders; an empty error means it loaded.
  SrdDecoders(&error);
  if (!error.empty()) return error;
  const TSrdDecoder* decoder = FindSrdDecoder(DecoderId());
  if (!decoder) return "the decoder library has no decoder '" + DecoderId() + "'";

  // Lines in declaration order; an optional one may be left out.
  TSrdStackEntry bottom{decoder->Id, {}, {}};
  std::vector<const TRunEnds*> lines;
  const auto& sources = Owner->Data->Sources;
  // Source i feeds channel i. A missing optional channel takes no bit, so the bits stay packed:
  // with channels A, B (optional, unset) and C, A is bit 0 and C is bit 1.
  for (size_t i = 0; i < decoder->Channels.size(); ++i) {
    const TSrdChannel& c = decoder->Channels[i];
    const TWaveForm* source = i < sources.size() ? sources[i] : nullptr;
    if (!source) {
      if (!c.Optional) return decoder->Id + ": no line chosen for " + Latin1(c.Name);
      continue;
    }
    bottom.Channels[c.Id] = static_cast<int>(lines.size());
    lines.push_back(&source->Data->RunEnds);
  }
  // Only values that differ from the option's default text go to the library.
  for (const TSrdOption& o : decoder->Options) {
    const std::string v = Value(o.Id);
    if (v != o.Default) bottom.Options[o.Id] = v;
  }
  std::vector<TSrdStackEntry> stack = {bottom};
  std::vector<int> classes = ShownClasses(*decoder, Value(kRow));
  // A stacked decoder gets no options or channels of its own. Once it is set, the shown classes
  // come from its row, and level is 1 instead of 0.
  if (const std::string top = Value(kStack); !top.empty()) {
    const TSrdDecoder* upper = FindSrdDecoder(top);
    if (!upper) return "the decoder library has no decoder '" + top + "'";
    stack.push_back({top, {}, {}});
    classes = ShownClasses(*upper, Value(kStackRow));
  }
  const int level = static_cast<int>(stack.size()) - 1;

  // The sample rate of the owner's list is the rate hint. Without a list, 0 asks for no fixed
  // rate.
  const TSampleClock clock = ChooseSampleClock(lines, Owner->List ? Owner->List->SampleRate : 0);
  auto take = [&](const TSrdAnnotation& A) {
    // Only annotations of the top decoder and of the shown classes are kept.
    if (A.Level != level || std::find(classes.begin(), classes.end(), A.Class) == classes.end()) return;
    const int64_t start = clock.TimeOf(A.Start);
    // The end sample is treated as one past, so the range closes a picosecond before it starts.
    // With 1000 ps samples, Start 3 and End 5 give [3000, 4999]. An annotation with End not after
    // Start covers only its start instant.
    AllRanges.emplace_back(start, A.End > A.Start ? clock.TimeOf(A.End) - 1 : start);
    // Every form of the text, the longest first, one after another.
    std::string forms;
    // The separator goes in before every text but the first, so texts "Data 0x41" and "41" become
    // "Data 0x41", kFormSeparator, "41".
    for (const std::string& t : A.Texts) (forms.empty() ? forms : forms += kFormSeparator) += Latin1(t);
    AllTexts.push_back(std::move(forms));
  };
  error = DecodeWithLibrary(stack, lines, clock, take, {}, Cancel);
  // Annotations already taken by then are discarded, because Decode shows only a nonempty Problem.
  if (error.empty() && Cancel && Cancel->load()) error = "decoding cancelled: open the bus's properties and confirm them to decode again";
  return error;
}

void TSrdProtocol::TakeDecode(TBusDecoder& From) {
  TProtocol::TakeDecode(From);
  auto& from = static_cast<TSrdProtocol&>(From);  // a clone is of the same class
  Texts = std::move(from.Texts);
  Ranges = std::move(from.Ranges);
}

// The bus's runs, values and items are cleared and its Revision bumped before decoding, so a
// failed run leaves no stale items.
void TSrdProtocol::Decode() {
  if (!Owner) return;
  TWaveFormData* bus = Owner->Data;
  bus->PurgeSources();
  bus->SourcesChanged = false;
  bus->RunEnds.clear();
  bus->BusValues.clear();
  ++bus->Revision;
  Texts.clear();
  Ranges.clear();

  std::vector<std::pair<int64_t, int64_t>> ranges;
  std::vector<std::string> texts;
  Problem = Run(ranges, texts);
  if (!Problem.empty()) {
    // The message is the bus's one item, as long as the lines it reads.
    int64_t end = 0;
    for (const TWaveForm* s : bus->Sources)
      if (s && !s->Data->RunEnds.empty()) end = std::max(end, s->Data->RunEnds.back());
    Texts = {Problem};
    Ranges = {{0, end}};
    bus->BusValues.push_back(0);
    bus->RunEnds.push_back(end);
    bus->ScanIndex = bus->RunCount();
    return;
  }
  // One run per annotation in time order, idle runs between; one that
  // overlaps the one before starts where that one ends.
  std::vector<size_t> order(ranges.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort keeps emission order for equal starts. For example, [0,99], [50,149] and [60,80]
  // become [0,99] and [100,149], while [60,80] lies wholly inside what is already covered and is
  // dropped.
  std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) { return ranges[A].first < ranges[B].first; });
  int64_t next = 0;  // the first instant not yet covered
  for (size_t i : order) {
    int64_t start = std::max(ranges[i].first, next);
    const int64_t end = ranges[i].second;
    if (end < start) continue;
    if (start > next) {
      // A gap before an item becomes an idle run with value 0xFFFFFFFF ending one picosecond
      // before the item.
      bus->BusValues.push_back(0xFFFFFFFF);
      bus->RunEnds.push_back(start - 1);
    }
    // The item code is the index of its text, and Ranges grows in step, so the same index reaches
    // both.
    bus->BusValues.push_back(static_cast<uint32_t>(Texts.size()));
    bus->RunEnds.push_back(end);
    Texts.push_back(texts[i]);
    Ranges.emplace_back(start, end);
    next = end + 1;
  }
  bus->MaxBusValue = 1;
  bus->ScanIndex = bus->RunCount();
}

std::string TSrdProtocol::ItemText(uint32_t Code, int /*Radix*/) {
  if (Code >= Texts.size()) return {};
  const std::string& forms = Texts[Code];
  // With no separator, find gives npos and the whole text is returned.
  return forms.substr(0, forms.find(kFormSeparator));
}

std::string TSrdProtocol::ItemTextWithin(uint32_t Code, int /*Radix*/,
                                         const std::function<bool(const std::string&)>& Fits) {
  if (Code >= Texts.size()) return {};
  const std::string& forms = Texts[Code];
  std::string form;
  // Forms are tried longest first, and the first that Fits is returned. If none fits, the last and
  // shortest one is returned. After the last form, from becomes size + 1 and the loop ends.
  for (size_t from = 0; from <= forms.size();) {
    const size_t to = std::min(forms.find(kFormSeparator, from), forms.size());
    form = forms.substr(from, to - from);
    if (Fits(form)) break;
    from = to + 1;
  }
  return form;
}

bool TSrdProtocol::GetItemRange(int32_t Index, int64_t& Start, int64_t& End) {
  if (Index < 0 || static_cast<size_t>(Index) >= Ranges.size()) return false;
  Start = Ranges[static_cast<size_t>(Index)].first;
  End = Ranges[static_cast<size_t>(Index)].second;
  return true;
}

bool TSrdProtocol::SaveToStream(TStreamWriter& Stream) {
  // The record body is the 16-byte component id, a 32-bit text length, then the text: "decoder="
  // line first, then each setting.
  std::string text = "decoder=" + Escape(DecoderId()) + "\n";
  for (const auto& [key, value] : Settings().Values) text += Escape(key) + "=" + Escape(value) + "\n";
  const auto L = static_cast<uint32_t>(text.size());
  const TOLMFileCompID header =
      WriteToStreamOLMFileCompID(Stream, ccPageContent, ckLibraryBus, 16 + 4 + L, OLMRecordVersion);
  TByteWriter head;
  const auto copy = EncodeOLMFileCompID(header);
  head.PutBytes(copy.data(), copy.size());
  head.Put<uint32_t>(L);
  Stream.PutBlock(head);
  Stream.PutBytes(text.data(), text.size());
  return Stream.Good();
}

void TSrdProtocol::ReadRecord(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header,
                              TWaveForm* LastTrace) {
  const uint32_t size = Header.Size();
  std::vector<uint8_t> body;
  // A record is rejected unless it holds the 20-byte head, its text is within kMaxRecordText, its
  // id copy matches the header and its length field equals the bytes that follow.
  if (size < 20 || size > 20 + kMaxRecordText || !Stream.ReadBlock(body, size) ||
      !CheckOLMFileCompID(Header, body.data()) || GetLE<uint32_t>(body.data() + 16) != size - 20) {
    Error = "OLM File Bad Library Bus Record";
    return;
  }
  // On a trace that is no bus the record says nothing: it is passed over.
  if (!LastTrace || !LastTrace->IsBus()) return;
  const std::string text(reinterpret_cast<const char*>(body.data()) + 20, size - 20);
  std::string id;
  TParamValues values;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    const size_t eq = line.find('=');
    // Lines without '=' are skipped. The split is at the first '=', so a value may itself contain
    // '='.
    if (eq == std::string::npos) continue;
    const std::string key = Unescape(line.substr(0, eq)), value = Unescape(line.substr(eq + 1));
    if (key == "decoder")
      id = value;
    else
      values[key] = value;
  }
  // An id the library lacks still gives a protocol. It has no declared parameters, but keeps the
  // stored values so that SaveToStream writes them back.
  auto decoder = std::make_unique<TSrdProtocol>(TProtInfo{kSrdPrefix + id, id, "", {}, {pgLibrary}, 0, 0});
  decoder->Owner = LastTrace;
  decoder->Values = values;  // as stored, also those of a decoder the library lacks
  LastTrace->Decoder = std::move(decoder);
  LastTrace->Data->SourcesChanged = true;
}
