/*
 * Turns a PNG file into an image of premultiplied pixels. loadPng initialises COM for the calling
 * thread, widens the path and passes it to decode, which chains factory, stream, decoder, frame
 * and converter before it copies the pixels out. A failed step ends in an empty result, and only a
 * failure of COM or of the factory is logged. The interface pointers are locals of decode, so they
 * are released before loadPng's ComScope closes COM.
 */
#include "platform/win32/WicImageDecoder.h"

#include <windows.h>
#include <wincodec.h>

#include <vector>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/PixelFormat.h"

namespace {

// The same bound as the native decoder: a bigger side is a broken file.
constexpr UINT maxSide = 16384;

template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (pointer_)
            pointer_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    // For calls that hand back an interface. What is already held is not released first, so pass
    // this only while the pointer is null.
    Interface** out() { return &pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// COM for the calling thread for one decode. A thread that already chose
// another apartment model keeps it (RPC_E_CHANGED_MODE) and is not uninitialised.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope()
    {
        // S_FALSE, for a thread already initialised in this model, counts as success too and needs
        // its own CoUninitialize.
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

std::wstring widePath(const std::string& path)
{
    // With -1 the length includes the terminator: "a.png" gives 6, and the resize below leaves 5.
    // An empty path and a failed conversion both come out empty, which loadPng refuses.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::optional<Image> decode(const std::wstring& path)
{
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out())))) {
        writeLog("WicImageDecoder (Error)", "The imaging component is not available");
        return std::nullopt;
    }
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The chain stops at the first failure, so no step uses an interface that an earlier one did
    // not deliver.
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_READ)) ||
        FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnLoad)) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    UINT width = 0;
    UINT height = 0;
    // The bound also keeps the sizes below within a UINT: 16384 x 16384 x 4 is 1,073,741,824
    // bytes.
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > maxSide ||
        height > maxSide)
        return std::nullopt;
    // Straight alpha, premultiplied here with the rounding the native decoder uses.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bytes.size()), bytes.data())))
        return std::nullopt;
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* p = &bytes[i * 4]; // blue, green, red, alpha
        image.pixels[i] = premultipliedPixel(p[2], p[1], p[0], p[3]);
    }
    return image;
}

} // namespace

bool WicImageDecoder::fileExists(const std::string& path)
{
    // A directory of that name does not count as a file.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<Image> WicImageDecoder::loadPng(const std::string& path)
{
    ComScope com;
    if (!com.usable()) {
        writeLog("WicImageDecoder (Error)", "COM could not be initialised on this thread");
        return std::nullopt;
    }
    const std::wstring wide = widePath(path);
    if (wide.empty())
        return std::nullopt;
    return decode(wide);
}
