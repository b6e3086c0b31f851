#pragma once

// Base of the program's windows: the window-level focus and close-request events, and the
// task-bar button (none unless asked for).

#include <QWidget>
#include <cstdint>

namespace Toolkit {

class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Windows have no task-bar button unless this is set before they are shown.
    void SetShowInTaskbar(bool show) { showInTaskbar_ = show; }
    bool ShowsInTaskbar() const { return showInTaskbar_; }

protected:
    // The window became the active window.
    virtual void Form_GotFocus() { }
    // A request to close the window; setting cancel to a non-zero value keeps it open.
    virtual void Form_QueryUnload(std::int16_t &cancel) { (void)cancel; }

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool showInTaskbar_ = false;
};

} // namespace Toolkit
