#ifndef KMESSAGEFILETRANSFER_H
#define KMESSAGEFILETRANSFER_H

#include "message/KMessage.h"
#include "message/KMessageString.h"

#include <cstdint>
#include <memory>
#include <string>

// The description of one file transfer to or from a controller or a camera: its kind, the
// path to read, the path to write and the number of bytes. The file-transfer commands to the
// measuring driver carry it as the tail of their bodies; the bytes themselves then travel on
// the file-transfer socket (api/net/KT850FTSocket.h).
//
// Body, little-endian: u32 transfer type, the source path as a text (u16 length S, S bytes),
// the destination path as a text (u16 length D, D bytes), u32 size: 8 + (2 + S) + (2 + D)
// bytes.
class KMessageFileTransfer : public KMessage {
    K_DECLARE_CLASS(KMessageFileTransfer)

public:
    KMessageFileTransfer();
    KMessageFileTransfer(uint32_t transferType, const std::string& sourcePath, const std::string& destinationPath,
                         uint32_t size);
    ~KMessageFileTransfer() override;

    uint32_t GetTransferType() const { return transferType_; }
    const std::string& GetSourcePath() const { return sourcePath_->GetString(); }
    const std::string& GetDestinationPath() const { return destinationPath_->GetString(); }
    uint32_t GetSize() const { return size_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    uint32_t transferType_;
    std::unique_ptr<KMessageString> sourcePath_;
    std::unique_ptr<KMessageString> destinationPath_;
    uint32_t size_;
};

#endif
