#pragma once

#include <QListWidget>

namespace quintar {

// One list of a catalogue page. Its rows share one fixed height, so that a
// page's rows fill the list exactly: no list ever scrolls, and row i of
// every list of the page stands side by side. It reports presses, drags and
// releases after it has changed its own selection, so handlers read the new
// one.
class PageList : public QListWidget {
    Q_OBJECT
public:
    PageList(int pageRows, QWidget* parent = nullptr);

    int pageRows() const { return pageRows_; }

    // Only a press of one of these buttons selects a row (all by default);
    // a press of another button is reported and changes nothing.
    void setSelectingButtons(Qt::MouseButtons buttons) { selectingButtons_ = buttons; }
    // A list that does not keep the focus hands it on to the next control as
    // soon as it gets it, so the window's key map sees the keys and the list
    // never moves its own selection.
    void setKeepsFocus(bool keeps) { keepsFocus_ = keeps; }

    // The narrow marker column beside a page: one entry per page row, "<<"
    // on the selected row and two spaces on every other. Its text is drawn
    // without the style's item margins, which leave no room for "<<" in a
    // column only 17 pixels wide.
    void MakeMarkerColumn();
    // The page's entries, none marked.
    void AddMarkerRows();
    // "<<" on `row`, two spaces on every other entry; -1 marks none.
    void MarkRow(int row);

signals:
    void mousePressed(Qt::MouseButton button, QPoint globalPosition);
    // Moved with a button held, after the list followed the mouse.
    void mouseDragged();
    void mouseReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int pageRows_;
    Qt::MouseButtons selectingButtons_ = Qt::AllButtons;
    bool keepsFocus_ = true;
};

} // namespace quintar
