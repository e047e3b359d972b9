// Edit boxes and list boxes, whose rows are views into a line store.
#include "platform/forms/Controls.h"

#include "platform/forms/Text.h"
#include "common/Errors.h"

#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace orvo::forms {

// ---- Edit

Edit::Edit(QWidget* parent) : ControlBase<QLineEdit>(parent) {}

void Edit::SetText(std::string_view bytes) {
    bytes_.assign(bytes);
    shown_ = ToDisplay(bytes);
    setText(shown_);
    setCursorPosition(0);
}

// Text that still equals what was shown returns the stored bytes, so a Windows-1251 string nobody
// edited is not rewritten as UTF-8.
std::string Edit::Text() const { return text() == shown_ ? bytes_ : FromDisplay(text()); }

// ---- ListBox

class ListBoxModel : public QAbstractListModel {
public:
    orvo::LineStore items;
    int known = 0;  // rows the view has been told of
    // Depth of nested BeginUpdate calls. While it is above zero, appended rows wait in items and
    // known lags behind.
    int updating = 0;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : known; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= known) return {};
        return ToDisplay(items[static_cast<size_t>(index.row())]);
    }

    void Append(std::string_view item) {
        // Called for its check alone: it throws before the store has changed.
        ListRows(items.size() + 1);
        items.Add(item);
        if (updating == 0) Flush();
    }

    // Announces all waiting rows as one insertion. With known at 3 and 5 items, rows 3 to 4 are
    // inserted; known changes only between the begin and end calls, as Qt's model protocol
    // demands.
    void Flush() {
        const int n = ListRows(items.size());
        if (n <= known) return;
        beginInsertRows({}, known, n - 1);
        known = n;
        endInsertRows();
    }

    void Assign(orvo::LineStore store) {
        // Checked before the reset begins, so a throw leaves the old rows in place and no reset
        // half open.
        const int rows = ListRows(store.size());
        beginResetModel();
        items = std::move(store);
        // During an update the new rows stay hidden, and the Flush of the last EndUpdate inserts
        // them.
        known = updating == 0 ? rows : 0;
        endResetModel();
    }

    void Clear() {
        beginResetModel();
        items.Clear();
        known = 0;
        endResetModel();
    }
};

namespace {
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(height_);
        return s;
    }

private:
    int height_;
};
}  // namespace

ListBox::ListBox(QWidget* parent) : ControlBase<QListView>(parent), model_(new ListBoxModel) {
    // The list box becomes the model's parent and deletes it; setModel takes no ownership.
    model_->setParent(this);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

ListBox::~ListBox() = default;

// Narrows a row count to the int that Qt's models use. INT_MAX itself passes, one more throws.
int ListRows(std::size_t entries) {
    if (entries > static_cast<std::size_t>(INT_MAX))
        throw orvo::EListError("List capacity out of bounds (" + std::to_string(entries) + ")");
    return static_cast<int>(entries);
}

// Counts rows still waiting for Flush too, so during an update it can exceed what SetItemIndex and
// Selected accept.
int ListBox::Count() const { return ListRows(model_->items.size()); }

std::string_view ListBox::Items(int index) const {
    // Refused before the cast, which would turn -1 into a huge size_t.
    if (index < 0) throw std::out_of_range("ListBox index out of range");
    return model_->items.At(static_cast<size_t>(index));
}

const orvo::LineStore& ListBox::Store() const { return model_->items; }

std::vector<std::string> ListBox::Strings() const { return model_->items.ToStrings(); }

void ListBox::Add(std::string_view item) { model_->Append(item); }

void ListBox::Assign(orvo::LineStore items) { model_->Assign(std::move(items)); }

void ListBox::Clear() { model_->Clear(); }

void ListBox::BeginUpdate() {
    // Only the outermost call stops painting; nested ones just deepen the count.
    if (model_->updating++ == 0) setUpdatesEnabled(false);
}

void ListBox::EndUpdate() {
    // A call without its BeginUpdate is ignored, which keeps the count from going negative.
    if (model_->updating == 0) return;
    if (--model_->updating == 0) {
        // Rows are announced before painting resumes, so they appear together.
        model_->Flush();
        setUpdatesEnabled(true);
    }
}

int ListBox::ItemIndex() const {
    // Reads the selection, not the current index, because clearSelection leaves the current index
    // where it was.
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListBox::SetItemIndex(int index) {
    if (index < 0 || index >= model_->known) {
        clearSelection();
        return;
    }
    setCurrentIndex(model_->index(index));
}

bool ListBox::Selected(int index) const {
    return index >= 0 && index < model_->known && selectionModel()->isSelected(model_->index(index));
}

// The view does not own its delegate, so the list box is made its parent.
void ListBox::SetItemHeight(int height) { setItemDelegate(new FixedHeightDelegate(height, this)); }

void ListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListView::mouseDoubleClickEvent(e);
    // Accepted whatever the base class decided, so the double click does not travel on to the
    // parent widget.
    e->accept();
    if (e->button() == Qt::LeftButton && OnDblClick) Dispatch([&] { OnDblClick(this); });
}

}  // namespace orvo::forms
