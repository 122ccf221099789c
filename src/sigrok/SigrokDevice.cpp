#include "capture/SigrokDevice.h"

#if !OLM_WITH_SIGROK

// Built without libsigrok: the simulated analyzer is the only one.
std::vector<TSigrokDeviceRef> ScanSigrokDevices() { return {}; }

std::shared_ptr<TCaptureDevice> OpenSigrokDevice(const std::string& DeviceName, std::string& Error) {
  Error = DeviceName + ": this program was built without libsigrok; only the simulated analyzer (olm-sim) can capture";
  return nullptr;
}

#else

#include <glib.h>
#include <libsigrok/libsigrok.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

// Devices without buffer modes of their own stream into the recorder, which
// keeps transitions only; this bounds the samples one capture may ask for.
constexpr uint64_t kSigrokMaxSamples = 1000000000;
// The channels a record holds.
constexpr size_t kMaxRecordedChannels = 16;
// At most this many sample clocks are offered for a device with a range,
// none below kMinOfferedRate: the records' 32-bit stamps must still give
// times the traces can hold.
constexpr size_t kMaxOfferedRates = 25;
constexpr uint64_t kMinOfferedRate = 1000;
// How often a running acquisition looks at the stop request.
constexpr guint kStopPollMs = 50;

// The process's one libsigrok context. libsigrok's device lists are not made
// for concurrent use, so scanning, opening, configuring and closing hold Lock.
struct TSigrokLibrary {
  std::mutex Lock;
  sr_context* Context = nullptr;
  std::string InitError;
  std::set<sr_dev_driver*> Initialised;
  std::set<sr_dev_driver*> Failed;
  std::map<sr_dev_driver*, int> OpenCount;  // devices of a driver handed out and still open
  bool Exited = false;

  TSigrokLibrary() {
    // Only warnings and errors; the info and debug output is for driver developers.
    sr_log_loglevel_set(SR_LOG_WARN);
    const int rc = sr_init(&Context);
    if (rc != SR_OK) {
      Context = nullptr;
      InitError = std::string("libsigrok could not start: ") + sr_strerror(rc);
    }
  }
  ~TSigrokLibrary() {
    std::lock_guard<std::mutex> guard(Lock);
    Exited = true;
    if (Context) sr_exit(Context);
    Context = nullptr;
  }

  // The driver of that name, initialised once; null when unknown or broken.
  // Caller holds Lock.
  sr_dev_driver* Driver(const std::string& Name) {
    if (!Context) return nullptr;
    sr_dev_driver** list = sr_driver_list(Context);
    for (size_t i = 0; list && list[i]; ++i)
      if (Name == list[i]->name) return Ready(list[i]) ? list[i] : nullptr;
    return nullptr;
  }

  bool Ready(sr_dev_driver* D) {
    if (Initialised.count(D)) return true;
    if (Failed.count(D)) return false;
    if (sr_driver_init(Context, D) != SR_OK) {
      Failed.insert(D);
      return false;
    }
    Initialised.insert(D);
    return true;
  }

  // A driver keeps every device it ever found until told to forget them; a
  // new scan forgets the old ones unless one of them is in use. Caller holds Lock.
  GSList* Scan(sr_dev_driver* D, GSList* Options) {
    auto open = OpenCount.find(D);
    if (open == OpenCount.end() || open->second == 0) sr_dev_clear(D);
    return sr_driver_scan(D, Options);
  }
};

TSigrokLibrary& Library() {
  static TSigrokLibrary library;
  return library;
}

std::string Text(const char* S) { return S ? S : ""; }

// Scan options as libsigrok takes them; frees them when done.
class TScanOptions {
 public:
  TScanOptions() = default;
  TScanOptions(const TScanOptions&) = delete;
  TScanOptions& operator=(const TScanOptions&) = delete;
  ~TScanOptions() {
    for (GSList* l = List; l; l = l->next) {
      auto* c = static_cast<sr_config*>(l->data);
      g_variant_unref(c->data);
      g_free(c);
    }
    g_slist_free(List);
  }
  void Add(uint32_t Key, GVariant* Value) {
    auto* c = g_new0(sr_config, 1);
    c->key = Key;
    c->data = g_variant_ref_sink(Value);
    List = g_slist_append(List, c);
  }
  GSList* Get() const { return List; }

 private:
  GSList* List = nullptr;
};

std::vector<sr_channel*> LogicChannels(const sr_dev_inst* Sdi) {
  std::vector<sr_channel*> result;
  for (GSList* l = sr_dev_inst_channels_get(Sdi); l; l = l->next) {
    auto* ch = static_cast<sr_channel*>(l->data);
    if (ch->type == SR_CHANNEL_LOGIC) result.push_back(ch);
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const sr_channel* a, const sr_channel* b) { return a->index < b->index; });
  return result;
}

std::string DeviceName(const sr_dev_inst* Sdi, const std::string& DriverName) {
  std::string name = Text(sr_dev_inst_vendor_get(Sdi));
  const std::string model = Text(sr_dev_inst_model_get(Sdi));
  if (!model.empty()) name += (name.empty() ? "" : " ") + model;
  if (name.empty()) name = DriverName;
  return name + " (" + DriverName + ")";
}

bool IsLogicAnalyzer(const sr_dev_driver* Driver) {
  GArray* options = sr_dev_options(Driver, nullptr, nullptr);
  bool result = false;
  for (guint i = 0; options && i < options->len; ++i)
    result = result || g_array_index(options, uint32_t, i) == SR_CONF_LOGIC_ANALYZER;
  if (options) g_array_free(options, TRUE);
  return result;
}

bool CanSet(const sr_dev_inst* Sdi, const sr_channel_group* Group, uint32_t Key) {
  return (sr_dev_config_capabilities_list(Sdi, Group, Key) & SR_CONF_SET) != 0;
}

// Round clocks (1, 2, 5 times a power of ten) a device with a clock range
// can run at, and the top of the range; fastest first.
std::vector<uint64_t> RatesInRange(uint64_t Low, uint64_t High, uint64_t Step) {
  std::vector<uint64_t> rates;
  if (High < Low || High == 0) return rates;
  if (Step == 0) Step = 1;
  auto fits = [&](uint64_t r) {
    return r >= Low && r <= High && r >= kMinOfferedRate && (r - Low) % Step == 0;
  };
  if (fits(High)) rates.push_back(High);
  for (uint64_t decade = UINT64_C(1000000000000); decade > 0; decade /= 10)
    for (uint64_t m : {5, 2, 1})
      if (const uint64_t r = decade * m; r != High && fits(r)) rates.push_back(r);
  std::sort(rates.rbegin(), rates.rend());
  if (rates.size() > kMaxOfferedRates) rates.resize(kMaxOfferedRates);
  if (rates.empty()) rates.push_back(High);
  return rates;
}

std::vector<uint64_t> SampleRatesOf(const sr_dev_inst* Sdi) {
  std::vector<uint64_t> rates;
  GVariant* list = nullptr;
  if (sr_config_list(sr_dev_inst_driver_get(Sdi), Sdi, nullptr, SR_CONF_SAMPLERATE, &list) != SR_OK || !list)
    return rates;
  gsize count = 0;
  if (GVariant* v = g_variant_lookup_value(list, "samplerates", G_VARIANT_TYPE("at"))) {
    const auto* values = static_cast<const guint64*>(g_variant_get_fixed_array(v, &count, sizeof(guint64)));
    for (gsize i = 0; i < count; ++i)
      if (values[i] >= kMinOfferedRate) rates.push_back(values[i]);
    if (rates.empty() && count > 0) rates.push_back(*std::max_element(values, values + count));
    std::sort(rates.rbegin(), rates.rend());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    g_variant_unref(v);
  } else if (GVariant* s = g_variant_lookup_value(list, "samplerate-steps", G_VARIANT_TYPE("at"))) {
    const auto* values = static_cast<const guint64*>(g_variant_get_fixed_array(s, &count, sizeof(guint64)));
    if (count >= 3) rates = RatesInRange(values[0], values[1], values[2]);
    g_variant_unref(s);
  }
  g_variant_unref(list);
  return rates;
}

// The channel group that holds only logic channels (the demo device's "Logic").
const sr_channel_group* LogicGroup(const sr_dev_inst* Sdi) {
  for (GSList* l = sr_dev_inst_channel_groups_get(Sdi); l; l = l->next) {
    auto* group = static_cast<const sr_channel_group*>(l->data);
    bool logic = group->channels != nullptr;
    for (GSList* c = group->channels; c; c = c->next)
      logic = logic && static_cast<const sr_channel*>(c->data)->type == SR_CHANNEL_LOGIC;
    if (logic) return group;
  }
  return nullptr;
}

std::string SetPattern(const sr_dev_inst* Sdi, const std::string& DriverName, const std::string& Pattern) {
  const sr_channel_group* group = LogicGroup(Sdi);
  if (!CanSet(Sdi, group, SR_CONF_PATTERN_MODE))
    return "The '" + DriverName + "' device has no logic pattern to choose";
  std::string known;
  GVariant* list = nullptr;
  if (sr_config_list(sr_dev_inst_driver_get(Sdi), Sdi, group, SR_CONF_PATTERN_MODE, &list) == SR_OK && list) {
    bool found = false;
    if (g_variant_is_of_type(list, G_VARIANT_TYPE("as"))) {
      gsize n = 0;
      const gchar** names = g_variant_get_strv(list, &n);
      for (gsize i = 0; i < n; ++i) {
        found = found || Pattern == names[i];
        known += (i ? ", " : "") + std::string(names[i]);
      }
      g_free(names);
    } else {
      found = true;  // no list to check against: let the device judge
    }
    g_variant_unref(list);
    if (!found) return "The '" + DriverName + "' device has no pattern '" + Pattern + "' (it has " + known + ")";
  }
  const int rc = sr_config_set(Sdi, group, SR_CONF_PATTERN_MODE, g_variant_new_string(Pattern.c_str()));
  if (rc != SR_OK) return "The '" + DriverName + "' device refuses the pattern '" + Pattern + "': " + sr_strerror(rc);
  return {};
}

class TSigrokDevice : public TCaptureDevice {
 public:
  TSigrokDevice(sr_dev_inst* TheSdi, std::string TheDriverName)
      : Sdi(TheSdi), Driver(sr_dev_inst_driver_get(TheSdi)), DriverName(std::move(TheDriverName)) {
    Info.Name = DeviceName(Sdi, DriverName);
    Info.OwnModes = false;
    Info.SampleRates = SampleRatesOf(Sdi);
    const std::vector<sr_channel*> logic = LogicChannels(Sdi);
    LogicCount = logic.size();
    for (size_t i = 0; i < logic.size() && i < kMaxRecordedChannels; ++i) Info.ChannelNames.push_back(Text(logic[i]->name));
    Info.MaxSamples = kSigrokMaxSamples;
  }

  ~TSigrokDevice() override {
    TSigrokLibrary& lib = Library();
    std::lock_guard<std::mutex> guard(lib.Lock);
    if (lib.Exited) return;  // the library went first, at the end of the program
    sr_dev_close(Sdi);
    --lib.OpenCount[Driver];
  }

  const TDeviceDescription& Description() const override { return Info; }

  std::string Acquire(const TCaptureSettings& Settings, TCaptureRecorder& Recorder,
                      const std::atomic<bool>& Stop) override;

 private:
  std::string Configure(const TCaptureSettings& Settings, uint64_t& RateHz);

  sr_dev_inst* Sdi;
  sr_dev_driver* Driver;
  std::string DriverName;
  size_t LogicCount = 0;
  TDeviceDescription Info;
};

std::string TSigrokDevice::Configure(const TCaptureSettings& Settings, uint64_t& RateHz) {
  TSigrokLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.Lock);
  if (lib.Exited) return "libsigrok has been shut down";

  const std::string refused = "The device does not offer a sample clock of " + std::to_string(Settings.ClockHz) + " Hz";
  if (Settings.ClockHz == 0) return refused;
  if (sr_config_set(Sdi, nullptr, SR_CONF_SAMPLERATE, g_variant_new_uint64(Settings.ClockHz)) != SR_OK) return refused;
  RateHz = Settings.ClockHz;
  GVariant* actual = nullptr;
  if (sr_config_get(Driver, Sdi, nullptr, SR_CONF_SAMPLERATE, &actual) == SR_OK && actual) {
    if (g_variant_is_of_type(actual, G_VARIANT_TYPE_UINT64) && g_variant_get_uint64(actual) > 0)
      RateHz = g_variant_get_uint64(actual);
    g_variant_unref(actual);
  }

  for (GSList* l = sr_dev_inst_channels_get(Sdi); l; l = l->next) {
    auto* ch = static_cast<sr_channel*>(l->data);
    sr_dev_channel_enable(ch, ch->type == SR_CHANNEL_LOGIC);
  }

  // The recorder decides when the capture is complete (its samples count from
  // the trigger), so the device runs until told to stop. A device that cannot
  // run without a limit gets a generous one.
  // A limit of 0 means none; libsigrok does not let it be set again once set.
  if (CanSet(Sdi, nullptr, SR_CONF_CONTINUOUS) &&
      sr_config_set(Sdi, nullptr, SR_CONF_CONTINUOUS, g_variant_new_boolean(TRUE)) == SR_OK)
    return {};
  if (CanSet(Sdi, nullptr, SR_CONF_LIMIT_SAMPLES)) {
    uint64_t limit = 1;
    GVariant* current = nullptr;
    if (sr_config_get(Driver, Sdi, nullptr, SR_CONF_LIMIT_SAMPLES, &current) == SR_OK && current) {
      if (g_variant_is_of_type(current, G_VARIANT_TYPE_UINT64)) limit = g_variant_get_uint64(current);
      g_variant_unref(current);
    }
    if (limit != 0) {
      // Room for the samples before the trigger, and ten seconds of waiting for it.
      const uint64_t generous = std::max<uint64_t>(uint64_t{Settings.Samples} * 4, uint64_t{Settings.Samples} + RateHz * 10);
      sr_config_set(Sdi, nullptr, SR_CONF_LIMIT_SAMPLES, g_variant_new_uint64(generous));
    }
  }
  return {};
}

// What the datafeed callback and the stop poll share; all of it lives on the
// acquiring thread.
struct TFeedState {
  TCaptureRecorder* Recorder;
  const std::atomic<bool>* Stop;
  sr_session* Session;
  GMainContext* Context;
  bool StopRequested = false;
};

gboolean StopSession(gpointer Data) {
  auto* state = static_cast<TFeedState*>(Data);
  sr_session_stop(state->Session);
  return G_SOURCE_REMOVE;
}

// Asks for the end of the session from the main loop rather than from inside
// a driver's callback, which may still be busy with its own buffers.
void RequestStop(TFeedState& State) {
  if (State.StopRequested) return;
  State.StopRequested = true;
  GSource* idle = g_idle_source_new();
  g_source_set_priority(idle, G_PRIORITY_HIGH);
  g_source_set_callback(idle, StopSession, &State, nullptr);
  g_source_attach(idle, State.Context);
  g_source_unref(idle);
}

void OnPacket(const sr_dev_inst*, const sr_datafeed_packet* Packet, void* Data) {
  auto& state = *static_cast<TFeedState*>(Data);
  if (state.StopRequested) return;
  if (state.Stop->load(std::memory_order_relaxed)) {
    RequestStop(state);
    return;
  }
  if (Packet->type != SR_DF_LOGIC) return;
  const auto* logic = static_cast<const sr_datafeed_logic*>(Packet->payload);
  if (!logic || logic->unitsize == 0 || !logic->data) return;
  const size_t count = static_cast<size_t>(logic->length / logic->unitsize);
  if (!state.Recorder->Feed(static_cast<const uint8_t*>(logic->data), count, logic->unitsize)) RequestStop(state);
}

// Polls the stop request while no packets come (a device waiting for its
// trigger, or a slow clock).
gboolean PollStop(gpointer Data) {
  auto& state = *static_cast<TFeedState*>(Data);
  if (state.Stop->load(std::memory_order_relaxed)) RequestStop(state);
  return G_SOURCE_CONTINUE;
}

std::string TSigrokDevice::Acquire(const TCaptureSettings& Settings, TCaptureRecorder& Recorder,
                                   const std::atomic<bool>& Stop) {
  uint64_t rateHz = 0;
  if (std::string error = Configure(Settings, rateHz); !error.empty()) return error;
  Recorder.Begin(LogicCount <= 8 ? cfModeA8 : cfModeA16, static_cast<double>(rateHz) / 1e6, UINT32_MAX,
                 Settings.Trigger, Settings.ChannelMask, Settings.Samples);
  if (Stop.load()) return {};

  sr_context* context = nullptr;
  {
    TSigrokLibrary& lib = Library();
    std::lock_guard<std::mutex> guard(lib.Lock);
    if (lib.Exited) return "libsigrok has been shut down";
    context = lib.Context;
  }

  // The session runs its own main loop on this thread, apart from any loop
  // the program's windows use.
  GMainContext* loop = g_main_context_new();
  g_main_context_push_thread_default(loop);
  std::string error;
  sr_session* session = nullptr;
  int rc = sr_session_new(context, &session);
  if (rc != SR_OK) {
    error = std::string("Cannot start a capture: ") + sr_strerror(rc);
  } else {
    TFeedState state{&Recorder, &Stop, session, loop};
    rc = sr_session_dev_add(session, Sdi);
    if (rc == SR_OK) rc = sr_session_datafeed_callback_add(session, OnPacket, &state);
    if (rc == SR_OK) rc = sr_session_start(session);
    if (rc != SR_OK) {
      error = "The '" + DriverName + "' device cannot start a capture: " + sr_strerror(rc);
    } else {
      GSource* poll = g_timeout_source_new(kStopPollMs);
      g_source_set_callback(poll, PollStop, &state, nullptr);
      g_source_attach(poll, loop);
      rc = sr_session_run(session);
      g_source_destroy(poll);
      g_source_unref(poll);
      if (rc != SR_OK) error = "The capture failed: " + std::string(sr_strerror(rc));
    }
    sr_session_destroy(session);
  }
  g_main_context_pop_thread_default(loop);
  g_main_context_unref(loop);
  return error;
}

struct TDeviceOptions {
  std::string Driver;
  std::string Conn;
  std::string SerialComm;
  std::string Pattern;
  int LogicChannels = 0;
};

std::string ParseDeviceName(const std::string& DeviceName, TDeviceOptions& Out) {
  size_t at = DeviceName.find(':');
  Out.Driver = DeviceName.substr(0, at);
  if (Out.Driver.empty()) return "No device driver given in '" + DeviceName + "'";
  while (at != std::string::npos) {
    const size_t next = DeviceName.find(':', at + 1);
    const std::string part = DeviceName.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    at = next;
    const size_t eq = part.find('=');
    const std::string key = part.substr(0, eq);
    if (eq == std::string::npos || key.empty())
      return "Device option '" + part + "' is not of the form key=value";
    const std::string value = part.substr(eq + 1);
    if (value.empty()) return "Device option '" + key + "' has no value";
    if (key == "conn") {
      Out.Conn = value;
    } else if (key == "serialcomm") {
      Out.SerialComm = value;
    } else if (key == "pattern") {
      Out.Pattern = value;
    } else if (key == "logic_channels") {
      const bool digits = value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos;
      Out.LogicChannels = digits ? std::stoi(value) : 0;
      if (Out.LogicChannels < 1 || Out.LogicChannels > 128)
        return "Device option 'logic_channels' must be a number from 1 to 128, not '" + value + "'";
    } else {
      return "Unknown device option '" + key + "' (known: conn, serialcomm, pattern, logic_channels)";
    }
  }
  return {};
}

}  // namespace

std::vector<TSigrokDeviceRef> ScanSigrokDevices() {
  std::vector<TSigrokDeviceRef> found;
  TSigrokLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.Lock);
  if (!lib.Context || lib.Exited) return found;
  sr_dev_driver** drivers = sr_driver_list(lib.Context);
  for (size_t i = 0; drivers && drivers[i]; ++i) {
    sr_dev_driver* driver = drivers[i];
    // Logic analyzers only: the meters' and supplies' drivers have nothing to
    // record, and some of them leak on every scan.
    if (!IsLogicAnalyzer(driver) || !lib.Ready(driver)) continue;
    // Drivers that need to be told where to look (serial ports, network
    // addresses) find nothing here and return at once.
    GSList* devices = lib.Scan(driver, nullptr);
    for (GSList* l = devices; l; l = l->next) {
      auto* sdi = static_cast<sr_dev_inst*>(l->data);
      if (LogicChannels(sdi).empty()) continue;  // meters, supplies, scopes without logic inputs
      TSigrokDeviceRef ref;
      ref.DeviceName = driver->name;
      const std::string conn = Text(sr_dev_inst_connid_get(sdi));
      if (!conn.empty()) ref.DeviceName += ":conn=" + conn;
      ref.Name = DeviceName(sdi, driver->name);
      found.push_back(std::move(ref));
    }
    g_slist_free(devices);
  }
  return found;
}

std::shared_ptr<TCaptureDevice> OpenSigrokDevice(const std::string& DeviceName, std::string& Error) {
  Error.clear();
  TDeviceOptions parsed;
  if (std::string e = ParseDeviceName(DeviceName, parsed); !e.empty()) {
    Error = e;
    return nullptr;
  }
  TSigrokLibrary& lib = Library();
  std::unique_lock<std::mutex> guard(lib.Lock);
  if (!lib.Context || lib.Exited) {
    Error = lib.InitError.empty() ? "libsigrok is not available" : lib.InitError;
    return nullptr;
  }
  sr_dev_driver* driver = lib.Driver(parsed.Driver);
  if (!driver) {
    Error = "Unknown device driver '" + parsed.Driver + "'";
    return nullptr;
  }

  TScanOptions options;
  if (!parsed.Conn.empty()) options.Add(SR_CONF_CONN, g_variant_new_string(parsed.Conn.c_str()));
  if (!parsed.SerialComm.empty()) options.Add(SR_CONF_SERIALCOMM, g_variant_new_string(parsed.SerialComm.c_str()));
  if (parsed.LogicChannels > 0) options.Add(SR_CONF_NUM_LOGIC_CHANNELS, g_variant_new_int32(parsed.LogicChannels));
  GSList* devices = lib.Scan(driver, options.Get());
  sr_dev_inst* sdi = nullptr;
  for (GSList* l = devices; l && !sdi; l = l->next)
    if (!LogicChannels(static_cast<sr_dev_inst*>(l->data)).empty()) sdi = static_cast<sr_dev_inst*>(l->data);
  g_slist_free(devices);
  if (!sdi) {
    Error = "No '" + parsed.Driver + "' device found";
    if (!parsed.Conn.empty()) Error += " at conn=" + parsed.Conn;
    return nullptr;
  }
  if (sr_dev_open(sdi) != SR_OK) {
    Error = "The '" + parsed.Driver + "' device is busy or cannot be opened";
    return nullptr;
  }
  ++lib.OpenCount[driver];
  if (!parsed.Pattern.empty()) {
    if (std::string e = SetPattern(sdi, parsed.Driver, parsed.Pattern); !e.empty()) {
      Error = e;
      sr_dev_close(sdi);
      --lib.OpenCount[driver];
      return nullptr;
    }
  }
  auto device = std::make_shared<TSigrokDevice>(sdi, parsed.Driver);
  guard.unlock();  // the device closes itself under the lock
  return device;
}

#endif  // OLM_WITH_SIGROK
