#pragma once
// Where a decoder writes a picture: rows of 0xAARRGGBB words, any distance
// apart. Once the size is known the decoder opens the target, which gives
// the first row and the bytes from one row to the next, or null to refuse
// the picture. A decode that fails part way abandons the target: the rows it
// wrote are not a picture and the target lets them go.
#include <cstddef>
#include <cstdint>

namespace vorn::misc::imagelib {

class CRowTarget {
public:
    uint8_t* Open(int width, int height, size_t& stride)
    {
        m_First = Place(width, height, stride);
        m_Width = m_First ? width : 0;
        m_Height = m_First ? height : 0;
        m_Stride = m_First ? stride : 0;
        return m_First;
    }
    void Abandon()
    {
        m_First = nullptr;
        m_Width = m_Height = 0;
        m_Stride = 0;
        Drop();
    }

    // The rows of the last picture opened; null when none is open.
    uint8_t* First() const { return m_First; }
    int OpenWidth() const { return m_Width; }
    int OpenHeight() const { return m_Height; }
    size_t Stride() const { return m_Stride; }

protected:
    ~CRowTarget() = default;
    virtual uint8_t* Place(int width, int height, size_t& stride) = 0;
    virtual void Drop() {}

private:
    uint8_t* m_First = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    size_t m_Stride = 0;
};

}  // namespace vorn::misc::imagelib
