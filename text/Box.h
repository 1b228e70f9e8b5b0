#pragma once
// The items of a text: characters (text/CharBox.h) and control items, which switch the running
// text attributes from their place on (character gap, line gap, alignment, indent, style bits).
// Every item starts with a 16-bit flag word: 0x8000 marks a control item, 0x4000 a double-byte
// character, the low 12 bits of a character are its font code.
//
// Control item record (type 17), 21 bytes, little-endian:
//    0 u8 17   1 u32 length 21   5 u16 flag word 0x8000   7 u16 control code
//    9 u32 value (the f32 bits of a gap)   13 u32 switch   17 u32 spare

#include <cstddef>
#include <cstdint>
#include <memory>

class ByteWriter;
class CTextAttr;

// Record types of the items and their stored lengths.
constexpr uint8_t kCtrlBoxRecordType = 17;
constexpr uint8_t kCharBoxRecordType = 18;
constexpr uint32_t kCtrlBoxRecordSize = 21;
constexpr uint32_t kCharBoxRecordSize = 75;
// Type byte and length field that start every item record.
constexpr uint32_t kBoxRecordHeader = 5;

// Bits of the flag word.
enum BoxFlags : uint16_t {
    BOX_FONT_CODE_MASK = 0x0FFF, // character set in bits 0-7, font type in bits 8-11
    BOX_DOUBLE_BYTE = 0x4000,
    BOX_CTRL = 0x8000,
};

// Control codes of a control item.
enum CtrlBoxCode : uint16_t {
    CTRL_CHAR_GAP = 1,
    CTRL_LINE_GAP = 2,
    CTRL_ALIGN_4 = 4,
    CTRL_ALIGN_8 = 8,
    CTRL_ALIGN_16 = 16,
    CTRL_INDENT_START = 32,
    CTRL_STYLE_256 = 256,
    CTRL_STYLE_512 = 512,
    CTRL_STYLE_1024 = 1024,
    CTRL_INDENT_END = 0x8020,
};

class CBox {
public:
    virtual ~CBox() = default;
    CBox(const CBox&) = delete;
    CBox& operator=(const CBox&) = delete;

    virtual bool IsSelected() const { return false; }
    // A new item with every field copied; none for the base.
    virtual std::unique_ptr<CBox> Clone() const { return nullptr; }
    // Appends the item's record; returns the bytes written (0 for the base).
    virtual uint32_t WriteRecord(ByteWriter& out) const;

    bool IsCtrlBox() const { return (m_Flags & BOX_CTRL) != 0; }
    bool IsCharBox() const { return m_Flags < BOX_CTRL; }
    bool IsSingleByte() const { return (m_Flags & BOX_DOUBLE_BYTE) == 0; }

    // The item of a record of which `available` bytes are at hand: type 17 a control item, type
    // 18 a character, anything else none. A record shorter than its type's length (in its length
    // field or in the bytes at hand) gives none; nothing past min(available, stored length) is
    // read.
    static std::unique_ptr<CBox> CreateFromRecord(const uint8_t* record, size_t available);

    uint16_t m_Flags = 0;

protected:
    CBox() = default;
};

class CCtrlBox : public CBox {
public:
    // Flag word 0x8000; the other fields are the creator's to set.
    CCtrlBox() { m_Flags = BOX_CTRL; }

    std::unique_ptr<CBox> Clone() const override;
    uint32_t WriteRecord(ByteWriter& out) const override;
    // None unless the record is a control item record of at least 21 bytes.
    static std::unique_ptr<CCtrlBox> CreateFromRecord(const uint8_t* record, size_t available);

    // Applies the control to a running attribute record (nothing for none, or when the flag word
    // is not exactly 0x8000).
    void ApplyTo(CTextAttr* attr) const;

    // The gap of the gap controls, kept as the bits of a 32-bit float.
    float GetGap() const;
    void SetGap(float gap);

    uint16_t m_Code = 0;
    uint32_t m_Value = 0;
    uint32_t m_Switch = 0; // style controls: non-zero sets the bit, 0 clears it
    uint32_t m_Spare = 0;
};
