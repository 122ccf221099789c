/*
 * Implements the dialog's behaviour over abstract controls, so the Qt form and a test fake share
 * it. FrameKindOf maps each registry entry to a frame, ShowChooser copies the chooser's level,
 * selection and shown entry into the combo box and frames, and ShowSetup/ShowSettings and
 * SettingsOf/Value convert between a bus setup and the controls. PrepareDialog must run first: it
 * sets Traces, without which FillLines fills nothing, and it fills each fixed frame once. Line
 * parameters are read and written in declaration order, so Settings.Lines lines up with them by
 * position.
 */
#include "protocols/ui/BusDialog.h"

#include <string_view>

#include "model/WaveFormList.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"
#include "protocols/WaveFormBus.h"

// Group and exit entries use the group frame. Any other entry picks its frame from the first four
// characters of its name; for example, a name starting "i2cx" gets the I2C frame. A shorter name,
// or one with no match, gets the frame built from declared parameters.
TFrameKind TBusDialog::FrameKindOf(const TProtocol& Entry) {
  if (Entry.Groups.Contains(pgGroup) || Entry.Groups.Contains(pgExit)) return fkGroup;
  static constexpr std::pair<std::string_view, TFrameKind> byPrefix[] = {
      {"miwi", fkMicrowire}, {"i2cx", fkI2C}, {"spix", fkSPI}, {"aser", fkSerial}, {"para", fkParallel}};
  const std::string_view prefix = std::string_view(Entry.Name).substr(0, 4);
  for (const auto& [p, kind] : byPrefix)
    if (p == prefix) return kind;
  return fkParams;
}

bool TBusDialog::SelectProtocol(const std::string& Name) {
  if (!Chooser.Select(Name)) return false;
  ShowChooser();
  return true;
}

void TBusDialog::ProtocolSelectBoxClick() {
  Chooser.Choose(ProtocolSelectBox().ItemIndex());
  ShowChooser();
}

// The combo box, the info text and the shown entry's frame as the chooser has them.
void TBusDialog::ShowChooser() {
  TProtocolItems& box = ProtocolSelectBox();
  // The combo box is refilled only when its entries differ from the chooser's in count or order,
  // so staying on the same level keeps the items as they are.
  bool same = box.Count() == static_cast<int>(Chooser.Entries.size());
  for (int i = 0; same && i < box.Count(); ++i) same = box.ItemObject(i) == Chooser.Entries[i];
  if (!same) {
    box.Clear();
    for (TProtocol* p : Chooser.Entries) box.AddItem(p->Caption, p);
  }
  if (box.ItemIndex() != Chooser.Index) box.SetItemIndex(Chooser.Index);

  TProtocol* shown = Chooser.Shown;
  if (!shown || Chooser.ShownNow.empty()) return;
  // Each entry in ShownNow sets the info text in turn, so the text of the last one is what stays.
  for (const TProtocol* p : Chooser.ShownNow) SetProtocolInfoText(p->InfoText);
  if (Chooser.ShowsGroup()) {
    TProtGroupFrame& group = GroupFrame();
    TProtocolItems& list = group.ProtocolList();
    list.Clear();
    for (TProtocol* p : Chooser.Members) list.AddItem(p->Caption, p);
    // The group's list is rebuilt each time it is shown. A click moves the chooser to the clicked
    // member and shows the result again.
    group.SetListClick([this](int Index) {
      Chooser.ClickMember(Index);
      ShowChooser();
    });
    group.BringToFront();
    return;
  }
  const TFrameKind kind = FrameKindOf(*shown);
  TSettingsFrame& frame = Frame(kind);
  // Declare is true only when it built new controls. Only then are the lines filled and the
  // defaults written, so an unchanged parameter list keeps what the user entered.
  if (kind == fkParams && ParamsFrame().Declare(shown->Params())) {
    FillLines(frame, shown->Params());
    for (const TParamDecl& p : shown->Params()) frame.SetText(p.Name, p.Default);
  }
  Preselect(frame, *shown);
  frame.BringToFront();
}

void TBusDialog::Preselect(TSettingsFrame& Frame, const TProtocol& Entry) {
  std::vector<TTraceItems*> lines;
  std::vector<int> chosen;
  for (const TParamDecl& p : Entry.Params())
    if (TTraceItems* line = p.Kind == pkLine ? Frame.Lines(p.Name) : nullptr) {
      lines.push_back(line);
      chosen.push_back(line->ItemIndex());
    }
  // An entry without line parameters has nothing to preselect.
  if (lines.empty()) return;
  // Every line control lists the same signals.
  std::vector<std::string> names;
  for (int i = 0; i < lines[0]->Count(); ++i) names.push_back(lines[0]->ItemText(i));
  const std::vector<int> before = chosen;
  // PreselectLines may change the indices in chosen. Only the controls whose index changed are
  // written back, so every other choice is left as the user made it.
  PreselectLines(Entry, names, chosen);
  for (size_t i = 0; i < lines.size(); ++i)
    if (chosen[i] != before[i]) lines[i]->SetItemIndex(chosen[i]);
}

void TBusDialog::FillLines(TSettingsFrame& Frame, const TParamList& Params) {
  // Before PrepareDialog there is no trace list, and nothing is filled.
  if (!Traces) return;
  for (const TParamDecl& p : Params) {
    if (p.Kind == pkLine) {
      if (TTraceItems* line = Frame.Lines(p.Name)) Traces->FillSignalCombo(*line);
    } else if (p.Kind == pkLineList) {
      // A line list starts with every signal on the spare side and none on the bus's side.
      if (TTraceItems* spare = Frame.SpareLines(p.Name)) Traces->FillListBox(*spare, true);
      if (TTraceItems* chosen = Frame.Lines(p.Name)) chosen->Clear();
    }
  }
}

void TBusDialog::PrepareDialog(TWaveFormList& ATraces, TWaveForm* Bus) {
  Traces = &ATraces;
  // The frame for declared parameters is made anew for the page's signals.
  ParamsFrame().Declare({});
  // Each fixed frame gets the signals, and its numbers and choices their
  // defaults; a flag keeps what the user chose last.
  bool done[fkParams] = {};
  // done is indexed by kind and has one slot for each kind below fkParams. Group and params kinds
  // are skipped, so the index stays in range. The first registry entry of a kind fills that kind's
  // frame, and later entries of the same kind leave it alone.
  for (const auto& entry : ProtocolRegistry()) {
    const TFrameKind kind = FrameKindOf(*entry);
    if (kind == fkGroup || kind == fkParams || done[kind]) continue;
    done[kind] = true;
    TSettingsFrame& frame = Frame(kind);
    FillLines(frame, entry->Params());
    for (const TParamDecl& p : entry->Params())
      if (p.Kind == pkNumber || p.Kind == pkChoice) frame.SetText(p.Name, p.Default);
  }

  // A new bus starts on the last protocol and the next free bus name, with base and display index
  // 0 (hexadecimal, literal).
  if (!Bus) {
    SelectProtocol(LastProtocolName);
    SetNameText(ATraces.DataList.NextBusName());
    SetColor(0x00FF0000);
    SetBaseIndex(0);
    SetDisplayIndex(0);
  } else {
    ShowSetup(BusSetupOf(*Bus));
  }
}

void TBusDialog::ShowSetup(const TBusSetup& Setup) {
  SetNameText(Setup.Name);
  SetColor(Setup.Color);
  SetBaseIndex(Setup.Radix);
  // Display is 1 or 2 in a setup and the combo index is 0 or 1, so 2 (analog) becomes index 1.
  SetDisplayIndex(Setup.Display - 1);
  ShowSettings(Setup.Settings);
}

void TBusDialog::ShowSettings(const TBusSettings& Settings) {
  // An empty or unknown protocol falls back to the "gproall" entry and shows no settings.
  if (Settings.Protocol.empty() || !SelectProtocol(Settings.Protocol)) {
    SelectProtocol("gproall");
    return;
  }
  if (Chooser.ShowsGroup()) return;
  TSettingsFrame& frame = Frame(FrameKindOf(*Chooser.Shown));
  // line counts the position in Settings.Lines. It advances for each line parameter even when the
  // frame lacks its control, so later lines keep their positions. For example, with CLK and DI,
  // Lines[0] goes to CLK and Lines[1] to DI. A trace that is not listed gives index -1, which
  // clears the combo box.
  size_t line = 0;
  for (const TParamDecl& p : Chooser.Shown->Params()) {
    if (p.Kind == pkLine) {
      TTraceItems* control = frame.Lines(p.Name);
      if (control && line < Settings.Lines.size()) control->SetItemIndex(control->IndexOfObject(Settings.Lines[line]));
      ++line;
    } else if (p.Kind == pkLineList) {
      // The bus's lines move from the spare list to the bus's list, in order.
      TTraceItems* spare = frame.SpareLines(p.Name);
      TTraceItems* chosen = frame.Lines(p.Name);
      if (!spare || !chosen) continue;
      chosen->Clear();
      // A line list takes every line that is left. Traces missing from the spare list are skipped.
      for (; line < Settings.Lines.size(); ++line) {
        const int i = spare->IndexOfObject(Settings.Lines[line]);
        if (i < 0) continue;
        chosen->AddItem(spare->ItemText(i), Settings.Lines[line]);
        spare->DeleteItem(i);
      }
    } else {
      frame.SetText(p.Name, ParamValue(Chooser.Shown->Params(), Settings.Values, p.Name));
    }
  }
}

TBusSettings TBusDialog::SettingsOf(const TProtocol* Entry) {
  TBusSettings settings;
  // No entry gives settings with an empty protocol.
  if (!Entry) return settings;
  settings.Protocol = Entry->Name;
  if (Entry->Groups.Contains(pgGroup)) return settings;
  TSettingsFrame& frame = Frame(FrameKindOf(*Entry));
  for (const TParamDecl& p : Entry->Params()) {
    if (p.Kind == pkLine) {
      TTraceItems* control = frame.Lines(p.Name);
      // A missing control still pushes a null line, so positions match what ShowSettings expects.
      settings.Lines.push_back(control ? control->SelectedObject() : nullptr);
    } else if (p.Kind == pkLineList) {
      if (TTraceItems* chosen = frame.Lines(p.Name))
        for (int i = 0; i < chosen->Count(); ++i) settings.Lines.push_back(chosen->ItemObject(i));
    } else {
      settings.Values[p.Name] = frame.Text(p.Name);
    }
  }
  return settings;
}

TBusSetup TBusDialog::Value() {
  TBusSetup setup;
  setup.Name = NameText();
  setup.Color = Color();
  const int base = BaseIndex();
  // A base index outside 0..2, such as -1 when nothing is chosen, becomes 0.
  setup.Radix = static_cast<uint8_t>(base >= 0 && base <= 2 ? base : 0);
  // Index 1 (analog) gives Display 2. Anything else, including -1, gives 1.
  setup.Display = DisplayIndex() == 1 ? 2 : 1;
  setup.Settings = SettingsOf(Chooser.Chosen());
  return setup;
}

// Only the protocol settings are checked, never the name or look.
std::string TBusDialog::CheckValue() { return CheckSettings(Value().Settings); }
