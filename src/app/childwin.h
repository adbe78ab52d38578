#pragma once
// The window of one image inside the frame.
#include <QWidget>

namespace sx {

class TMainForm;

class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(TMainForm* frame);
    ~TMDIChild() override;

    bool Modified = false;
    int LastMouseX = 0;
    int LastMouseY = 0;

    // Size of the view's extent: the zoomed image plus borders.
    QSize ViewExtent() const;
    // Fills the window with a blank page or loads the file; a failed load
    // raises and leaves the window untitled.
    void MakeBlank(int width, int height);
    void LoadFile(const QString& fileName);
    double Zoom() const;
    int UndoCount() const;
    int RedoCount() const;
    QString UndoCaption(int i) const;
    QString RedoCaption(int i) const;
    void ResetUndo(int limit);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TMainForm* frame_;
};

} // namespace sx
