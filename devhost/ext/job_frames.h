/*
 * Between the preloaded routine_settings.c, which wraps every call of a
 * user's routine, and job_state.c, which keeps what each call made: a call
 * that runs as a user other than the innermost call's opens a frame of its
 * own, and its return (or failure) closes it. Found through the rendezvous
 * variable JOB_FRAMES, which job_state.c fills as the server loads it.
 */
#ifndef OMBRIX_JOB_FRAMES_H
#define OMBRIX_JOB_FRAMES_H

#include "fmgr.h"

#define JOB_FRAMES "omb.job_frames"

typedef struct JobFrames
{
    /* The user the innermost frame runs as: a call as any other opens one. */
    Oid user;
    /* A frame for a call about to run as `user`, or NULL where none opens. */
    void *(*enter)(Oid user);
    /* The frame's call returned; a procedure's OUT values (a row) unless `novalues`. */
    void (*leave)(void *frame, Datum values, bool novalues, bool procedure);
    /* The frame's call failed: its error unwinds. */
    void (*fail)(void *frame);
} JobFrames;

#endif
