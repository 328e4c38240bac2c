// The buzzer's PortAudio output stream. It is opened once and runs only
// while something sounds: a running stream would wake the process for
// every buffer (689 times a second) even when it plays silence. Requests
// come from any context, the interrupt included, so waking the stream is a
// semaphore post; a control thread starts and stops the stream.
#include <fcntl.h>
#include <portaudio.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/host.h"
#include "platform/sound_stream.h"

namespace {

PaStream *stream;
sem_t wake;
pthread_t control;
std::atomic<bool> control_running;
std::atomic<bool> finishing;  // the callback has played the last note
std::atomic<bool> closing;

int stream_callback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                    PaStreamCallbackFlags, void *)
{
    if (SOUND_Fill(static_cast<float *>(output), static_cast<unsigned>(frames)))
        return paContinue;
    finishing.store(true);
    sem_post(&wake);
    return paComplete;
}

void *control_loop(void *)
{
    bool running = false;
    for (;;) {
        while (sem_wait(&wake) != 0 && errno == EINTR) {
        }
        if (closing.load())
            break;
        if (finishing.exchange(false) && running) {
            Pa_StopStream(stream);
            running = false;
        }
        if (!running && SOUND_StartPending()) {
            // A stream that fails to start keeps the buzzer silent for good.
            if (Pa_StartStream(stream) != paNoError)
                break;
            running = true;
        }
    }
    if (running)
        Pa_AbortStream(stream);
    return nullptr;
}

bool open_stream()
{
    if (Pa_Initialize() != paNoError)
        return false;
    PaStreamParameters out = {};
    out.device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo *info = out.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(out.device);
    if (info) {
        out.channelCount = SOUND_CHANNELS;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info->defaultLowOutputLatency;
        if (Pa_OpenStream(&stream, nullptr, &out, SOUND_SAMPLE_RATE, SOUND_FRAMES_PER_BUFFER, paClipOff,
                          stream_callback, nullptr) == paNoError)
            return true;
    }
    stream = nullptr;
    Pa_Terminate();
    return false;
}

}  // namespace

bool HOST_SoundOpen()
{
    // PortAudio probes every sound system it knows and complains about the
    // missing ones on standard error; one line of ours says it instead.
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    if (saved >= 0 && devnull >= 0)
        dup2(devnull, STDERR_FILENO);
    bool ok = open_stream();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (devnull >= 0)
        close(devnull);
    if (ok && sem_init(&wake, 0, 0) == 0 && pthread_create(&control, nullptr, control_loop, nullptr) == 0) {
        control_running = true;
        return true;
    }
    if (ok) {
        Pa_CloseStream(stream);
        Pa_Terminate();
        stream = nullptr;
    }
    fprintf(stderr, "tavrolin-emu: no audio output device, the buzzer is silent\n");
    return false;
}

void HOST_SoundWake()
{
    if (control_running)
        sem_post(&wake);
}

void HOST_SoundClose()
{
    if (!control_running)
        return;
    closing.store(true);
    sem_post(&wake);
    pthread_join(control, nullptr);
    control_running = false;
    Pa_CloseStream(stream);
    Pa_Terminate();
    stream = nullptr;
}

void HOST_SoundTuneStarted(const char *) {}

void HOST_SoundNoteStarted(unsigned, unsigned, unsigned) {}
