#pragma once

// The population plot: the live count against the generation since the last edit, with the
// generation where the terrain started repeating itself marked once it is known.

#include "Form.h"

#include <QRect>
#include <QTimer>
#include <cstdint>
#include <optional>

class FrmPopulation : public Toolkit::Form
{
    Q_OBJECT

public:
    // A window of its owner (no task-bar button of its own), hidden until shown.
    explicit FrmPopulation(QWidget *owner);

    // Shows the window where it was last (beside its owner the first time) and brings it to
    // the front.
    void ShowInFront();

    // Draws the plot at the window's size into painter's device; the window paints with it.
    void Render(class QPainter &painter, QSize size) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Refresh();

    QWidget *owner_;
    // Repaints at most once per frame of the screen, and only when the series has changed.
    QTimer refresh_;
    std::uint64_t paintedRevision_ = ~std::uint64_t(0);
    std::optional<QRect> place_;
};
