#pragma once
// The drop-down list of a ui::Combo: a popup list under (or above) the combo with its items and
// the selection marked. A click or Enter chooses (Combo::SetCurSel), Escape or a click elsewhere
// closes it. UI thread only.

#include <QListWidget>

#include <memory>

#include "kit/base/weak_callback.h"

namespace ui {

class Combo;
class HostWindow;

class DropList : public QListWidget {
public:
    // Shows itself at once; deletes itself when it closes.
    DropList(HostWindow& host, Combo& combo);

    // Chooses the item in row `row` and closes.
    void Choose(int row);
    Combo* GetCombo() const { return m_comboAlive.expired() ? nullptr : &m_combo; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Combo& m_combo;
    std::weak_ptr<WeakFlag> m_comboAlive;
};

}  // namespace ui
