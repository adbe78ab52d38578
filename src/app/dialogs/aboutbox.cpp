#include "app/dialogs/aboutbox.h"

#include "platform/buildversion.h"

#include <QGuiApplication>
#include <QPainter>
#include <qdrawutil.h>
#include <QPixmap>
#include <QScreen>

namespace sx {

namespace {
// The program's picture: a noisy square being cleaned, drawn here.
QPixmap ProgramPicture() {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(4, 4, 56, 56, QColor(40, 90, 160));
    uint32_t s = 12345;
    for (int i = 0; i < 90; ++i) {
        s = s * 134775813u + 1;
        const int x = 4 + int(s >> 8) % 28, y = 4 + int(s >> 16) % 56;
        p.fillRect(x, y, 2, 2, (s >> 4 & 1) ? Qt::white : Qt::black);
    }
    p.fillRect(32, 4, 28, 56, QColor(70, 130, 200));
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(4, 4, 56, 56);
    return pm;
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ProgramIcon->setPixmap(ProgramPicture());
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ProductName->setFont(big);
    // The build, as the tools' --version and the Python package give it;
    // the name label stays the box's own.
    Version->setText("Version " + QString::fromUtf8(sx::BuildVersion()));
}

void TAboutBox::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // No border from the window manager: a raised panel of its own.
    QPainter p(this);
    qDrawWinPanel(&p, rect(), palette(), false);
}

void TAboutBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

} // namespace sx
