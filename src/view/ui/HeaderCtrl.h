#pragma once
// The header above the names grid and the waveform view: the sections
// "Name" and "Value", the time ruler above the view, and an empty last one.
// A left press inside the ruler pans the view.

#include <QHeaderView>
#include <functional>

class QStandardItemModel;

class THeaderCtrl : public QHeaderView {
  Q_OBJECT
public:
  explicit THeaderCtrl(QWidget* Parent = nullptr);

  enum { NameSection = 0, ValueSection = 1, RulerSection = 2, LastSection = 3 };
  static constexpr int DefaultHeight = 44;

  // Paints the ruler into its section's rectangle.
  std::function<void(QPainter&, const QRect&)> OnPaintRuler;
  // Pan steps: the mouse moved Dx columns to the right while panning.
  std::function<void(int Dx)> OnPan;
  std::function<void()> OnPanEnd;

  QRect RulerRect() const;
  bool Panning() const { return IsPanning; }

protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  bool InRuler(int X) const;

  QStandardItemModel* Model;
  bool IsPanning = false;
  int LastX = 0;
};
