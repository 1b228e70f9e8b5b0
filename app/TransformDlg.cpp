/*
 * Asks the transform library for its types, turns each picture block into an image and keeps a
 * combo box, a picture list and an image vector in step by row. Row n stands for library type n +
 * 1, so the three must be filled together and never sorted or filtered separately. The constructor
 * builds the widgets, fills them and only then connects the signals. Painting runs from the list
 * through a delegate back into the dialog, which looks the image up by row. OK passes the chosen
 * type number to the active design view and closes only if the view reports success.
 */
#include "app/TransformDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cstring>

#include "app/QUORVINXView.h"
#include "model/TransformDll.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/HandleTable.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

// Names the library writes: at most this many bytes with the terminating zero.
constexpr uint32_t kNameSize = 40;
// The picture colour that stands for "no picture here".
constexpr uint32_t kTransparentRed = 0x00FF0000;
constexpr QRgb kSelectedColour = qRgb(0, 0, 128);
constexpr QRgb kItemColour = qRgb(255, 255, 255);

// The library's picture block: 60 x 60 pixels of 0x00RRGGBB, row by row from the top. The
// block is freed here; a block of another size gives no picture.
QImage TakePicture(uint32_t handle)
{
    if (handle == 0)
        return {};
    // The block is taken before its size is checked, so a block that is too small is released on
    // the early return as well.
    MemoryHandle block = GlobalMemoryHandles().Take(handle);
    constexpr int side = CTransformDlg::kPictureSize;
    constexpr size_t bytes = size_t(side) * side * 4;
    // The pixels need 60 x 60 x 4 = 14400 bytes; a smaller block would be read past its end. A
    // larger one passes, and its extra bytes are ignored.
    if (!block || block->Size() < bytes)
        return {};
    // Declared after the block, so the lock is destroyed first, while the memory still exists.
    MemoryLock lock(block.get());
    QImage image(side, side, QImage::Format_ARGB32);
    const uint8_t* data = lock.Data();
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            uint32_t pixel = 0;
            // Copying the four bytes makes no demand on the alignment of the data. The pixel at x
            // = 2, y = 1 starts at byte (60 + 2) * 4 = 248.
            std::memcpy(&pixel, data + (size_t(y) * side + x) * 4, 4);
            // The top byte is dropped before the comparison, so 0x12FF0000 also counts as
            // transparent. Other pixels become opaque: 0x000000FF turns into 0xFF0000FF.
            pixel &= 0x00FFFFFF;
            line[x] = pixel == kTransparentRed ? 0 : (0xFF000000u | pixel);
        }
    }
    return image;
}

// The picture list draws its items through the dialog.
class PictureDelegate : public QStyledItemDelegate {
public:
    // The cast serves only to make the dialog the QObject parent, which deletes the delegate;
    // drawing uses the const pointer.
    explicit PictureDelegate(const CTransformDlg* dialog)
        : QStyledItemDelegate(const_cast<CTransformDlg*>(dialog))
        , m_dialog(dialog)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_dialog->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { CTransformDlg::kItemSize, CTransformDlg::kItemSize };
    }

private:
    const CTransformDlg* m_dialog;
};

} // namespace

CTransformDlg::CTransformDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_TRANSFORM));
    setWindowTitle(QStringLiteral("Transform"));

    m_pTypes = new QComboBox(this);
    m_pTypes->setObjectName(QString::number(IDC_TRANSFORM_TYPES));
    m_pPictures = new QListWidget(this);
    m_pPictures->setObjectName(QString::number(IDC_TRANSFORM_PICTURES));
    // Columns of pictures, filled top to bottom and scrolled sideways; the list is one item high.
    m_pPictures->setFlow(QListView::TopToBottom);
    m_pPictures->setWrapping(true);
    m_pPictures->setResizeMode(QListView::Adjust);
    m_pPictures->setUniformItemSizes(true);
    m_pPictures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pPictures->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPictures->setItemDelegate(new PictureDelegate(this));
    // One item plus the frame at both edges and the scroll bar, which is always shown; without the
    // bar's share it would cover part of the pictures.
    m_pPictures->setFixedHeight(
        kItemSize + 2 * m_pPictures->frameWidth() + m_pPictures->horizontalScrollBar()->sizeHint().height());
    m_pPictures->setMinimumWidth(4 * kItemSize + 2 * m_pPictures->frameWidth());

    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* types = new QHBoxLayout;
    types->addWidget(new QLabel(QStringLiteral("Types:"), this));
    types->addWidget(m_pTypes, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(types);
    layout->addWidget(m_pPictures, 1);
    layout->addLayout(buttons);

    // Needs both lists to exist, and runs before the connections so that filling and the first
    // selection do not call the change handlers.
    OnInitDialog();
    connect(m_pTypes, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeTypes(); });
    connect(m_pPictures, &QListWidget::currentRowChanged, this, [this] { OnSelchangePictures(); });
    connect(ok, &QPushButton::clicked, this, &CTransformDlg::OnOK);
}

int CTransformDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CTransformDlg::OnInitDialog()
{
    CTransformDll* library = g_TransformDll;
    if (!library || !library->IsLoaded() || !library->dllGetTransformInfo)
        return;
    // Type 0 without buffers asks for the number of types; the types themselves count from 1.
    const int count = library->dllGetTransformInfo(0, nullptr, 0, nullptr);
    for (int i = 1; i <= count; ++i) {
        // Name and handle are cleared for each type, so nothing carries over from the previous one
        // if the call writes nothing.
        char name[kNameSize] = {};
        uint32_t picture = 0;
        library->dllGetTransformInfo(static_cast<uint16_t>(i), name, kNameSize, &picture);
        // Ends the text inside the buffer even if the library filled all 40 bytes.
        name[kNameSize - 1] = '\0';
        m_pictures.push_back(TakePicture(picture));
        m_pTypes->addItem(QString::fromLocal8Bit(name));
        m_pPictures->addItem(QString::fromLocal8Bit(name));
    }
    if (count > 0) {
        m_pTypes->setCurrentIndex(0);
        m_pPictures->setCurrentRow(0);
    }
}

void CTransformDlg::OnSelchangeTypes()
{
    // The comparison ends the mutual updates: the list's change calls the other handler, which
    // finds both rows equal and stops.
    if (m_pPictures->currentRow() != m_pTypes->currentIndex())
        m_pPictures->setCurrentRow(m_pTypes->currentIndex());
}

void CTransformDlg::OnSelchangePictures()
{
    if (m_pTypes->currentIndex() != m_pPictures->currentRow())
        m_pTypes->setCurrentIndex(m_pPictures->currentRow());
}

void CTransformDlg::OnOK()
{
    const int chosen = m_pTypes->currentIndex();
    // The index is -1 when the lists are empty.
    if (chosen < 0)
        return;
    CQUORVINXView* view = GetActiveDesignView();
    if (!view || !view->MakeTransformOfSelection(static_cast<uint16_t>(chosen + 1)))
        return;
    accept();
}

void CTransformDlg::DrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const
{
    painter.save();
    const QColor colour(selected ? kSelectedColour : kItemColour);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(colour);
    // The pen is 2 wide and centred on the outline, so shrinking by 1 on each side keeps the
    // stroke inside the item.
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    const QImage& picture = Picture(item);
    // The 60 pixel picture leaves a margin of 5 on every side of the 70 pixel item.
    if (!picture.isNull())
        painter.drawImage(QRect(rect.left() + 5, rect.top() + 5, kPictureSize, kPictureSize), picture);
    painter.restore();
}

const QImage& CTransformDlg::Picture(int item) const
{
    // Static because a reference to it is returned, which must outlive the call.
    static const QImage none;
    if (item < 0 || item >= static_cast<int>(m_pictures.size()))
        return none;
    return m_pictures[static_cast<size_t>(item)];
}
