#include "io/iothread.h"

#include "io/imagingio.h"
#include "platform/messages.h"

#include <algorithm>
#include <thread>

namespace sx {

void TPxIOThread::Start(TImagingIO& owner, std::function<void()> call) {
    // Listed before it can run: the worker's first IsWorkerThread waits for this lock.
    std::lock_guard<std::mutex> lock(owner.FThreadLock);
    std::thread worker([&owner, call = std::move(call)]() mutable { Execute(owner, call); });
    owner.FThreadList.push_back(worker.get_id());
    worker.detach();
}

void TPxIOThread::Execute(TImagingIO& owner, std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        OutputDebugString("Exception in TPxIOThread.Execute");
        owner.Aborting = true;
    }
    call = nullptr; // the arguments go while the owner is still there
    std::lock_guard<std::mutex> lock(owner.FThreadLock);
    auto& list = owner.FThreadList;
    list.erase(std::find(list.begin(), list.end(), std::this_thread::get_id()));
    // Under the lock: the owner cannot wake, return and go before this is done.
    owner.FThreadsDone.notify_all();
}

void TPxIOThread::CreateFileProc(TImagingIO& owner, TFileProc method, const std::string& fileName) {
    Start(owner, [&owner, method, fileName] { (owner.*method)(fileName); });
}

void TPxIOThread::CreateStreamProc(TImagingIO& owner, TStreamProc method, TStream& stream) {
    Start(owner, [&owner, method, &stream] { (owner.*method)(stream); });
}

void TPxIOThread::CreateFileFunc(TImagingIO& owner, TFileFunc method, const std::string& fileName) {
    Start(owner, [&owner, method, fileName] { (owner.*method)(fileName); });
}

void TPxIOThread::CreateStreamFunc(TImagingIO& owner, TStreamFunc method, TStream& stream) {
    Start(owner, [&owner, method, &stream] { (owner.*method)(stream); });
}

void TPxIOThread::CreateFileFormat(TImagingIO& owner, TFileFormatProc method, const std::string& fileName,
                                   TPxFileFormatId id) {
    Start(owner, [&owner, method, fileName, id] { (owner.*method)(fileName, id); });
}

void TPxIOThread::CreateStreamFormat(TImagingIO& owner, TStreamFormatProc method, TStream& stream,
                                     TPxFileFormatId id) {
    Start(owner, [&owner, method, &stream, id] { (owner.*method)(stream, id); });
}

void TPxIOThread::CreateMetafile(TImagingIO& owner, TMetafileProc method, const std::string& fileName, int width,
                                 int height) {
    Start(owner, [&owner, method, fileName, width, height] { (owner.*method)(fileName, width, height); });
}

void TPxIOThread::CreateURL(TImagingIO& owner, TFileProc method, const std::string& url) {
    CreateFileProc(owner, method, url);
}

} // namespace sx
