#pragma once

#include <QListWidget>

namespace quintar {

// A list box of the key-blank page that reports the mouse to its window. A
// right press never changes the list's selection (only the left button
// selects a row).
class KeyBlankList final : public QListWidget {
    Q_OBJECT
public:
    explicit KeyBlankList(QWidget* parent = nullptr);

signals:
    // After the list has taken the press (and selected the row under it).
    void mousePressed(Qt::MouseButton button, QPoint globalPosition);
    // Moved with a button held, after the list followed the mouse.
    void mouseDragged();
    void mouseReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace quintar
