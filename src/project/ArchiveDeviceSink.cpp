#include "project/ArchiveDeviceSink.h"

ArchiveDeviceSink::ArchiveDeviceSink(HandOver handOver, ArchiveMergeSink& target)
    : handOver_(std::move(handOver)), target_(target) {}

void ArchiveDeviceSink::ResetMergeCounters() {
    ::ResetMergeCounters();
}

void ArchiveDeviceSink::MergeDeviceRecord(const ResultRecord& record) {
    ::MergeDeviceRecord(record, *this);
}

uint32_t ArchiveDeviceSink::readCount() const {
    return ReadCount;
}

uint32_t ArchiveDeviceSink::addedCount() const {
    return AddedCount;
}

void ArchiveDeviceSink::recordAdded(const ResultRecord& record) {
    handOver_([this, record] { target_.recordAdded(record); });
}

void ArchiveDeviceSink::projectModified() {
    handOver_([this] { target_.projectModified(); });
}
