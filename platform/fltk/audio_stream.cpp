// The buzzer's PortAudio output stream. It is opened once and runs only
// while something sounds: a running stream would wake the process for
// every buffer (689 times a second) even when it plays silence. Requests
// come from any context, the interrupt included, so waking the stream is a
// semaphore post; a control thread opens the stream, starts and stops it.
#include <dlfcn.h>
#include <portaudio.h>
#include <pthread.h>
#include <semaphore.h>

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

// ALSA and JACK, which PortAudio probes, print their complaints about a
// missing card or server on standard error; their own hooks take them
// instead, so that one line of ours says it. Looked up at run time:
// PortAudio links both, the emulator neither.
void quiet_alsa(const char *, int, const char *, int, const char *, ...) {}
void quiet_jack(const char *) {}

void silence_sound_libraries()
{
    using AlsaHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    using JackHandler = void (*)(const char *);
    if (void *set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(AlsaHandler)>(set)(quiet_alsa);
    for (const char *name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (void *set = dlsym(RTLD_DEFAULT, name))
            reinterpret_cast<void (*)(JackHandler)>(set)(quiet_jack);
    }
}

bool open_stream()
{
    silence_sound_libraries();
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

// The stream's own thread: opens it (probing the sound systems takes tens
// of milliseconds, which the start-up overlaps), then starts and stops it
// as requests come, and closes it at the end.
void *control_loop(void *)
{
    if (!open_stream()) {
        fprintf(stderr, "tavrolin-emu: no audio output device, the buzzer is silent\n");
        return nullptr;
    }
    bool running = false;
    // Requests made while the stream opened are taken up at once: the
    // start-up tune plays as soon as the stream is open.
    for (;;) {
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
        while (sem_wait(&wake) != 0 && errno == EINTR) {
        }
    }
    if (running)
        Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    Pa_Terminate();
    stream = nullptr;
    return nullptr;
}

}  // namespace

bool HOST_SoundOpen()
{
    closing.store(false);
    finishing.store(false);
    if (sem_init(&wake, 0, 0) == 0 && pthread_create(&control, nullptr, control_loop, nullptr) == 0) {
        control_running = true;
        return true;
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
}

void HOST_SoundTuneStarted(const char *) {}

void HOST_SoundNoteStarted(unsigned, unsigned, unsigned) {}
