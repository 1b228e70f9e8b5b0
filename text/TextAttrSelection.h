#pragma once
// Reading and writing the attributes of the selected text, for the font panel and the font
// setting dialog. The target is the design view's edited Text block (its selected characters)
// or, without one, every selected Text block.

#include <cstdint>
#include <vector>

class CSeg;
class CTextAttr;
class CViewServices;

// The selection of a design view as these functions see it: text/ knows no document or
// selection tracker, so the program installs its own at start.
class CTextSelectionSource {
public:
    virtual ~CTextSelectionSource() = default;
    // The first selected block of the view (any kind), or none.
    virtual CSeg* FirstSelected(CViewServices* view) = 0;
    // The selected blocks of the view's document in list order.
    virtual std::vector<CSeg*> SelectedSegs(CViewServices* view) = 0;
    // The selection marks hidden; recounted and shown again.
    virtual void HideMarks(CViewServices* view) = 0;
    virtual void ShowMarks(CViewServices* view) = 0;
};
// Installs the source (none: the functions find no selected blocks).
void SetTextSelectionSource(CTextSelectionSource* source);

// What ApplyTextAttributes writes (bits).
enum TextAttrWhat : uint32_t {
    TEXT_ATTR_SIZE = 1,
    TEXT_ATTR_FONT = 2,
    TEXT_ATTR_ANGLE = 4,
    TEXT_ATTR_SKEW = 8,
};

// Fills the record from the selected characters and, when a buffer is given, collects their
// codes into it (at most bufferSize bytes, zero-terminated). 1 when filled, 0 when there is no
// suitable text.
int GetSelectionTextAttributes(CViewServices* view, char* text, CTextAttr& attr, int bufferSize);
// Writes the record into the selected characters inside the caller's undo step, only what
// differs from each character's own values. 1 after changing an edited text, 0 otherwise.
int ApplyTextAttributes(CViewServices* view, const CTextAttr& attr, uint32_t what);
