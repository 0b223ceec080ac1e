#pragma once

#include <QListView>

namespace quintar {

class PageItemModel;

// One list of a catalogue page: a view of one column of the page's model.
// Its rows share one fixed height, so that a page's rows fill the list
// exactly: no list ever scrolls, and row i of every list of the page stands
// side by side. It reports presses, drags and releases after the shared
// selection followed the mouse, so handlers read the new one.
class PageList : public QListView {
    Q_OBJECT
public:
    explicit PageList(QWidget* parent = nullptr);

    // Shows `column` of `model`, selected through `selection` (shared by
    // the page's lists). A page column shows only the page's rows; the
    // marker column shows every row, its text drawn without the style's
    // item margins, which leave no room for "<<" in a column only 17 pixels wide.
    void ShowColumn(PageItemModel& model, int column, QItemSelectionModel& selection);

    // Only a press of one of these buttons selects a row (all by default);
    // a press of another button is reported and changes nothing.
    void setSelectingButtons(Qt::MouseButtons buttons) { selectingButtons_ = buttons; }
    // A list that does not keep the focus hands it on to the next control as
    // soon as it gets it, so the window's keys reach the window and the list
    // never moves its own selection.
    void setKeepsFocus(bool keeps) { keepsFocus_ = keeps; }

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
    void ShowPageRows(int rows);

    int pageSize_ = 0;
    Qt::MouseButtons selectingButtons_ = Qt::AllButtons;
    bool keepsFocus_ = true;
};

} // namespace quintar
