/*
 * Wraps libsigrokdecode behind TSrdDecoder descriptions and TSrdRun sessions, or, when built
 * without it, gives stubs that only report its absence. The first call to SrdDecoders or
 * TSrdRun::Start starts the library once, converts every loaded decoder to a sorted TSrdDecoder,
 * and keeps the result or the start error for the rest of the process. A run is used as Start,
 * then any number of Send calls, then Finish or destruction; annotations reach the owner's
 * OnAnnotation during Send. Error-level library log messages are gathered into one shared text
 * that each step reads and empties to explain its failure.
 */
#include "protocols/SrdLibrary.h"

#include <algorithm>
#include <mutex>

#if OLM_WITH_SIGROK
#include <libsigrokdecode/libsigrokdecode.h>
#endif

#if !OLM_WITH_SIGROK

namespace {
// Every stub below reports this text, so callers see why decoding is unavailable.
constexpr const char* kNoLibrary = "this program was built without the protocol decoder library (libsigrokdecode)";
}

// The error is set even though the empty list is returned, so callers must test the error, not the
// list's size.
const std::vector<TSrdDecoder>& SrdDecoders(std::string* Error) {
  static const std::vector<TSrdDecoder> none;
  if (Error) *Error = kNoLibrary;
  return none;
}

std::string SrdVersion() { return {}; }

struct TSrdRun::TImpl {};
// Impl stays null; none of the stub methods touch it.
TSrdRun::TSrdRun() : Impl(nullptr) {}
TSrdRun::~TSrdRun() = default;
std::string TSrdRun::Start(const std::vector<TSrdStackEntry>&, uint64_t, unsigned) { return kNoLibrary; }
std::string TSrdRun::Send(uint64_t, const uint8_t*, uint64_t) { return kNoLibrary; }
std::string TSrdRun::Finish() { return kNoLibrary; }

#else

namespace {

// Turns a null C string from the library into an empty string instead of constructing std::string
// from null.
std::string Text(const char* S) { return S ? S : ""; }

std::vector<std::string> Strings(const GSList* List) {
  std::vector<std::string> out;
  for (const GSList* l = List; l; l = l->next) out.push_back(Text(static_cast<const char*>(l->data)));
  return out;
}

// Both flags are reset first and set only by the matching type: int64 9600 gives "9600" with
// Number true. Any other type, or null, gives empty text with both flags false. Doubles go through
// g_ascii_dtostr, so the decimal point is '.' whatever the locale.
std::string VariantText(GVariant* V, bool& Number, bool& Real) {
  Number = Real = false;
  if (!V) return {};
  if (g_variant_is_of_type(V, G_VARIANT_TYPE_STRING)) return Text(g_variant_get_string(V, nullptr));
  if (g_variant_is_of_type(V, G_VARIANT_TYPE_INT64)) {
    Number = true;
    return std::to_string(g_variant_get_int64(V));
  }
  if (g_variant_is_of_type(V, G_VARIANT_TYPE_DOUBLE)) {
    Real = true;
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    return g_ascii_dtostr(buffer, sizeof buffer, g_variant_get_double(V));
  }
  return {};
}

// Messages the library logs at error level, for the run that failed.
std::mutex LogMutex;
// Shared by every thread; only touched under LogMutex.
std::string LastErrors;

// Levels numerically above SRD_LOG_ERR are less severe and are dropped; kept messages are joined
// with newlines.
int LogToErrors(void* /*Data*/, int Level, const char* Format, va_list Args) {
  if (Level > SRD_LOG_ERR) return SRD_OK;
  char* text = g_strdup_vprintf(Format, Args);
  std::lock_guard<std::mutex> lock(LogMutex);
  if (!LastErrors.empty()) LastErrors += "\n";
  LastErrors += text;
  g_free(text);
  return SRD_OK;
}

// Swapping empties the store, so each message is returned once; calling it before a step discards
// stale messages from earlier steps.
std::string TakeErrors() {
  std::lock_guard<std::mutex> lock(LogMutex);
  std::string out;
  out.swap(LastErrors);
  return out;
}

// Filled once: either Error is set and Decoders is empty, or Decoders holds the loaded decoders.
struct TLibrary {
  std::vector<TSrdDecoder> Decoders;
  std::string Error;
};

TSrdDecoder Describe(const srd_decoder& D) {
  TSrdDecoder d;
  d.Id = Text(D.id);
  d.Name = Text(D.name);
  d.LongName = Text(D.longname);
  d.Desc = Text(D.desc);
  d.Inputs = Strings(D.inputs);
  d.Outputs = Strings(D.outputs);
  // Required channels come first, then optional ones marked by the last field.
  for (int optional = 0; optional < 2; ++optional)
    for (const GSList* l = optional ? D.opt_channels : D.channels; l; l = l->next) {
      const auto* c = static_cast<const srd_channel*>(l->data);
      d.Channels.push_back({Text(c->id), Text(c->name), Text(c->desc), optional != 0});
    }
  for (const GSList* l = D.options; l; l = l->next) {
    const auto* o = static_cast<const srd_decoder_option*>(l->data);
    TSrdOption option;
    option.Id = Text(o->id);
    option.Desc = Text(o->desc);
    // The default's type decides Number and Real, which OptionValue later uses to parse user text;
    // the listed values' flags are discarded.
    option.Default = VariantText(o->def, option.Number, option.Real);
    for (const GSList* v = o->values; v; v = v->next) {
      bool n = false, r = false;
      option.Values.push_back(VariantText(static_cast<GVariant*>(v->data), n, r));
    }
    d.Options.push_back(option);
  }
  for (const GSList* l = D.annotations; l; l = l->next) {
    // Each class is a string vector: its id and its description.
    const auto* pair = static_cast<char* const*>(l->data);
    const std::string id = pair && pair[0] ? pair[0] : "";
    // A missing id or description becomes empty text, and the description is read only when the id
    // exists.
    d.Annotations.emplace_back(id, pair && pair[0] && pair[1] ? pair[1] : "");
  }
  for (const GSList* l = D.annotation_rows; l; l = l->next) {
    const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
    TSrdRow row{Text(r->id), Text(r->desc), {}};
    // The class indices are stored as integers packed into the list's pointers.
    for (const GSList* c = r->ann_classes; c; c = c->next) row.Classes.push_back(GPOINTER_TO_INT(c->data));
    d.Rows.push_back(row);
  }
  // A decoder with no declared rows gets one row per class: three classes give rows {0}, {1} and
  // {2}, named like the classes.
  if (d.Rows.empty())
    for (size_t i = 0; i < d.Annotations.size(); ++i)
      d.Rows.push_back({d.Annotations[i].first, d.Annotations[i].second, {static_cast<int>(i)}});
  return d;
}

const TLibrary& Library() {
  // A function-local static is initialised once even under concurrent first calls; a failed
  // srd_init is kept and never retried.
  static const TLibrary library = [] {
    TLibrary l;
    // The callback is installed before srd_init so that messages from starting are already
    // captured.
    srd_log_callback_set(LogToErrors, nullptr);
    if (const int r = srd_init(nullptr); r != SRD_OK) {
      l.Error = "the protocol decoder library did not start: " + Text(srd_strerror(r));
      return l;
    }
    srd_decoder_load_all();
    for (const GSList* d = srd_decoder_list(); d; d = d->next)
      l.Decoders.push_back(Describe(*static_cast<const srd_decoder*>(d->data)));
    // Sorted by Id so the list's order does not depend on load order.
    std::sort(l.Decoders.begin(), l.Decoders.end(),
              [](const TSrdDecoder& A, const TSrdDecoder& B) { return A.Id < B.Id; });
    // Messages logged while loading are dropped so the first run does not report them.
    TakeErrors();
    return l;
  }();
  return library;
}

// The whole text must parse as the option's type: for a Number option, "115200" becomes int64 but
// "12k" falls back to a string variant. A null Option always yields a string. The result is
// floating; the caller sinks it.
GVariant* OptionValue(const TSrdOption* Option, const std::string& Value) {
  if (Option && Option->Number) {
    char* end = nullptr;
    const gint64 v = g_ascii_strtoll(Value.c_str(), &end, 10);
    if (!Value.empty() && end && !*end) return g_variant_new_int64(v);
  }
  if (Option && Option->Real) {
    char* end = nullptr;
    const double v = g_ascii_strtod(Value.c_str(), &end);
    if (!Value.empty() && end && !*end) return g_variant_new_double(v);
  }
  return g_variant_new_string(Value.c_str());
}

}  // namespace

// The first call loads the library.
const std::vector<TSrdDecoder>& SrdDecoders(std::string* Error) {
  const TLibrary& l = Library();
  if (Error) *Error = l.Error;
  return l.Decoders;
}

std::string SrdVersion() { return Text(srd_lib_version_string_get()); }

// One run at a time: the library reports a decoder's failure through one log
// for the whole process, so runs side by side (buses decoding on the worker
// threads) would read each other's messages. Python runs one decoder at a
// time anyway.
std::mutex RunMutex;

// Turn locks RunMutex when the TSrdRun is built and releases it when it is destroyed, so a run on
// another thread waits for the previous run's whole lifetime.
struct TSrdRun::TImpl {
  std::unique_lock<std::mutex> Turn{RunMutex};
  srd_session* Session = nullptr;
  std::vector<srd_decoder_inst*> Stack;
  TSrdRun* Owner = nullptr;
  bool Started = false;

  // Level is the position of the emitting instance in Stack, 0 for the bottom decoder.
  static void Annotation(srd_proto_data* Data, void* Self) {
    auto* impl = static_cast<TImpl*>(Self);
    if (!impl->Owner->OnAnnotation) return;
    const auto* ann = static_cast<const srd_proto_data_annotation*>(Data->data);
    TSrdAnnotation a;
    a.Start = Data->start_sample;
    a.End = Data->end_sample;
    a.Class = ann->ann_class;
    const auto at = std::find(impl->Stack.begin(), impl->Stack.end(), Data->pdo->di);
    a.Level = static_cast<int>(at - impl->Stack.begin());
    for (char** t = ann->ann_text; t && *t; ++t) a.Texts.emplace_back(*t);
    impl->Owner->OnAnnotation(a);
  }
};

TSrdRun::TSrdRun() : Impl(new TImpl) { Impl->Owner = this; }

// Destroying the session also ends the decoder instances it holds.
TSrdRun::~TSrdRun() {
  if (Impl->Session) srd_session_destroy(Impl->Session);
  delete Impl;
}

// On an error return the session may already exist; the destructor frees it. Started stays false,
// so Send refuses.
std::string TSrdRun::Start(const std::vector<TSrdStackEntry>& Stack, uint64_t SampleRateHz, unsigned UnitSize) {
  std::string error;
  SrdDecoders(&error);
  if (!error.empty()) return error;
  if (Stack.empty()) return "no decoder given";
  TakeErrors();
  if (srd_session_new(&Impl->Session) != SRD_OK) return "the protocol decoder library could not start a session";
  for (size_t i = 0; i < Stack.size(); ++i) {
    const TSrdStackEntry& e = Stack[i];
    const TSrdDecoder* decoder = FindSrdDecoder(e.Id);
    if (!decoder) return "unknown decoder '" + e.Id + "'";
    // The table owns its keys and values; g_variant_ref_sink turns OptionValue's floating
    // reference into one the table may release.
    GHashTable* options = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, (GDestroyNotify)g_variant_unref);
    for (const auto& [id, value] : e.Options) {
      const auto o = std::find_if(decoder->Options.begin(), decoder->Options.end(),
                                  [&](const TSrdOption& O) { return O.Id == id; });
      if (o == decoder->Options.end()) {
        g_hash_table_destroy(options);
        return e.Id + " has no option '" + id + "'";
      }
      g_hash_table_insert(options, g_strdup(id.c_str()), g_variant_ref_sink(OptionValue(&*o, value)));
    }
    srd_decoder_inst* di = srd_inst_new(Impl->Session, e.Id.c_str(), options);
    g_hash_table_destroy(options);
    if (!di) {
      const std::string why = TakeErrors();
      return e.Id + ": the options were refused" + (why.empty() ? "" : ": " + why);
    }
    // Only the bottom decoder reads sample lines: each channel id maps to its bit, e.g. {"clk",0}
    // and {"data",1}.
    if (i == 0) {
      GHashTable* channels = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, (GDestroyNotify)g_variant_unref);
      for (const auto& [id, bit] : e.Channels)
        g_hash_table_insert(channels, g_strdup(id.c_str()), g_variant_ref_sink(g_variant_new_int32(bit)));
      const int r = srd_inst_channel_set_all(di, channels);
      g_hash_table_destroy(channels);
      if (r != SRD_OK) {
        const std::string why = TakeErrors();
        return e.Id + ": the lines were refused" + (why.empty() ? "" : ": " + why);
      }
    } else {
      // The library only warns where the one below gives nothing this one
      // takes; the decoder would then fail at every piece of data.
      const TSrdDecoder* below = FindSrdDecoder(Stack[i - 1].Id);
      // The new instance goes on the last pushed instance, which belongs to Stack[i - 1].
      if (!below || !decoder->TakesFrom(*below) || srd_inst_stack(Impl->Session, Impl->Stack.back(), di) != SRD_OK)
        return e.Id + " cannot be stacked on " + Stack[i - 1].Id;
    }
    Impl->Stack.push_back(di);
  }
  // Impl is the Self that Annotation receives.
  srd_pd_output_callback_add(Impl->Session, SRD_OUTPUT_ANN, &TImpl::Annotation, Impl);
  // The decoders take the rate in their metadata(); one may fail there.
  if (srd_session_metadata_set(Impl->Session, SRD_CONF_SAMPLERATE, g_variant_new_uint64(SampleRateHz)) != SRD_OK) {
    const std::string why = TakeErrors();
    return "the decoders did not take the sample rate" + (why.empty() ? "" : ": " + why);
  }
  if (srd_session_start(Impl->Session) != SRD_OK) {
    const std::string why = TakeErrors();
    return "the decoders did not start" + (why.empty() ? "" : ": " + why);
  }
  // Set only after every step succeeded.
  Impl->Started = true;
  (void)UnitSize;
  // Send uses Unit as the bytes per sample.
  Unit = UnitSize;
  return {};
}

std::string TSrdRun::Send(uint64_t First, const uint8_t* Samples, uint64_t Count) {
  if (!Impl->Started) return "the decoders were not started";
  // Sample numbers run from First to First + Count; with Unit 2, First 1000 and Count 500 this is
  // samples 1000 to 1500 in 1000 bytes.
  const int r = srd_session_send(Impl->Session, First, First + Count, Samples, Count * Unit, Unit);
  if (r == SRD_OK) return {};
  // A decoder fails on a thread of its own, which may log why only after this
  // call returned: it has logged once it is ended.
  Impl->Started = false;
  // The session is ended before the log is read, and Started is already false, so later Send calls
  // refuse and Finish does nothing.
  srd_session_terminate_reset(Impl->Session);
  const std::string why = TakeErrors();
  return why.empty() ? Text(srd_strerror(r)) : why;
}

std::string TSrdRun::Finish() {
  // Calling it again, or after a failed Send, returns empty.
  if (!Impl->Started) return {};
  Impl->Started = false;
  srd_session_terminate_reset(Impl->Session);
  // Ending the session first lets the decoder threads finish logging, so the returned text holds
  // every error logged since the last read.
  return TakeErrors();
}

#endif
