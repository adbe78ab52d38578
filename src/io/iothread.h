#pragma once
// TPxIOThread: one operation of a TImagingIO in asynchronous mode, on a
// worker thread. The entry that hands a call over gives it to a worker and
// returns at once; the worker calls the same entry again with the same
// arguments, and the entry, seeing from IsWorkerThread that it runs on one
// of its component's workers, does the work. Workers are kept a while after
// an operation for the next one, of any component.
//
// What the component may rely on:
// - A worker is in the component's list from its start until its operation
//   has ended, OnFinishWork included; the list changes only under the
//   component's lock, and every removal is signalled to WaitForThreads.
// - Once a worker has left the list it touches nothing of the component, so
//   the component may go as soon as WaitForThreads returns.
// - An exception that leaves the operation goes to the debug output once, as
//   "Exception in TPxIOThread.Execute", sets the component's Aborting and
//   leaves its text as the component's LastError().
// - File names and addresses are copied; a stream stays the caller's and is
//   used after the call returned, until OnFinishWork.
#include "io/formats.h"

#include <functional>
#include <string>

namespace sx {

class TImagingIO;
class TStream;

class TPxIOThread {
public:
    using TFileProc = void (TImagingIO::*)(const std::string& fileName);
    using TStreamProc = void (TImagingIO::*)(TStream& stream);
    using TFileFunc = int (TImagingIO::*)(const std::string& fileName);
    using TStreamFunc = int (TImagingIO::*)(TStream& stream);
    using TFileFormatProc = void (TImagingIO::*)(const std::string& fileName, TPxFileFormatId id);
    using TStreamFormatProc = void (TImagingIO::*)(TStream& stream, TPxFileFormatId id);
    using TMetafileProc = void (TImagingIO::*)(const std::string& fileName, int width, int height);
    using TAcquireFunc = bool (TImagingIO::*)();

    // Each starts a worker that calls (owner.*method)(arguments); a virtual
    // method is dispatched on the owner's class. The functions' results are dropped.
    static void CreateFileProc(TImagingIO& owner, TFileProc method, const std::string& fileName);
    static void CreateStreamProc(TImagingIO& owner, TStreamProc method, TStream& stream);
    static void CreateFileFunc(TImagingIO& owner, TFileFunc method, const std::string& fileName);
    static void CreateStreamFunc(TImagingIO& owner, TStreamFunc method, TStream& stream);
    static void CreateFileFormat(TImagingIO& owner, TFileFormatProc method, const std::string& fileName,
                                 TPxFileFormatId id);
    static void CreateStreamFormat(TImagingIO& owner, TStreamFormatProc method, TStream& stream, TPxFileFormatId id);
    static void CreateMetafile(TImagingIO& owner, TMetafileProc method, const std::string& fileName, int width,
                               int height);
    static void CreateURL(TImagingIO& owner, TFileProc method, const std::string& url);
    static void CreateAcquire(TImagingIO& owner, TAcquireFunc method);

private:
    static void Start(TImagingIO& owner, std::function<void()> call);
    static void Execute(TImagingIO& owner, std::function<void()>& call);
};

} // namespace sx
