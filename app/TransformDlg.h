#pragma once
// The Transform dialog: the transform library's envelope types by name and by picture; OK wraps
// the one selected block of the active design view in a Transform block of the chosen type and
// puts it into node editing. Without the library both lists stay empty and OK does nothing.

#include <QDialog>
#include <QImage>
#include <vector>

class QComboBox;
class QListWidget;
class QPainter;

// Dialog and control identifiers (the object names tests find them by).
constexpr int IDD_TRANSFORM = 261;
constexpr int IDC_TRANSFORM_TYPES = 1148;
constexpr int IDC_TRANSFORM_PICTURES = 1150;

class CTransformDlg : public QDialog {
    Q_OBJECT
public:
    // Side of a picture list item, and of the picture in it.
    static constexpr int kItemSize = 70;
    static constexpr int kPictureSize = 60;

    explicit CTransformDlg(QWidget* parent = nullptr);
    int DoModal();

    // Fills both lists from the library and selects the first type.
    void OnInitDialog();
    // The two lists follow each other.
    void OnSelchangeTypes();
    void OnSelchangePictures();
    // Makes the Transform block and closes; stays open when the selection does not allow it.
    void OnOK();

    // Draws picture list item `item` in rect: framed and filled dark blue when selected, white
    // otherwise, with the type's picture (if it has one) at 5, 5.
    void DrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const;
    // The type's picture, pure red made transparent; a null image for a type without one.
    const QImage& Picture(int item) const;
    int TypeCount() const { return static_cast<int>(m_pictures.size()); }

private:
    QComboBox* m_pTypes;
    QListWidget* m_pPictures;
    // One entry per type, in list order, so that a type without a picture shifts no other.
    std::vector<QImage> m_pictures;
};
