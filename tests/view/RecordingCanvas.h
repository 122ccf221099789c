/*
 * Records drawing for tests: each override turns its call into one string, the call name followed
 * by its numbers separated by single spaces, and appends it to Calls in call order. Tests can then
 * compare whole drawings as lists of strings. Text measures are fixed, so expected label positions
 * follow by plain arithmetic.
 */
#pragma once
// A trace canvas that writes down every drawing call, with texts 6 pixels a
// character wide and 13 pixels high.

#include <sstream>
#include <string>
#include <vector>

#include "view/TraceCanvas.h"

class TRecordingCanvas : public TTraceCanvas {
public:
  TRecordingCanvas(int W, int H) : W(W), H(H) {}
  int W, H;
  std::vector<std::string> Calls;

  int Width() const override { return W; }
  int Height() const override { return H; }
  void Clear(TColor C) override { Add("clear", {static_cast<long long>(C)}); }
  void Line(int X0, int Y0, int X1, int Y1, TColor C) override {
    Add("line", {X0, Y0, X1, Y1, static_cast<long long>(C)});
  }
  void FillRect(int L, int T, int R, int B, TColor C) override {
    Add("fill", {L, T, R, B, static_cast<long long>(C)});
  }
  // Points become X Y pairs with the colour last, and a closed shape is named "polygon": a closed
  // triangle (0,0),(5,0),(0,5) records "polygon 0 0 5 0 0 5 C".
  void Polyline(const TCanvasPoint* P, int N, TColor C, bool Closed) override {
    std::vector<long long> v;
    for (int i = 0; i < N; ++i) v.insert(v.end(), {P[i].X, P[i].Y});
    v.push_back(static_cast<long long>(C));
    Add(Closed ? "polygon" : "polyline", v);
  }
  // The string joins the name, so a text call reads "text <string> X Y Back".
  void Text(int X, int Y, const std::string& T, TColor Back) override {
    Add("text " + T, {X, Y, static_cast<long long>(Back)});
  }
  // Counts the string's bytes at 6 pixels each, so "Hidden" is 36 wide.
  int TextWidth(const std::string& T) override { return 6 * static_cast<int>(T.size()); }
  int TextHeight(const std::string&) override { return 13; }
  void SelectionMark(int L, int T, int R, int B) override { Add("select", {L, T, R, B}); }

private:
  // Lets callers give ints and cast colours in one braced list; it copies them into a vector and
  // forwards.
  void Add(const std::string& Name, std::initializer_list<long long> Args) { Add(Name, std::vector<long long>(Args)); }
  void Add(const std::string& Name, const std::vector<long long>& Args) {
    std::ostringstream s;
    s << Name;
    for (long long a : Args) s << ' ' << a;
    Calls.push_back(s.str());
  }
};
