// SPDX-License-Identifier: MIT
/* The least work a date-stamping tool must do per photo, as a yardstick:
 * list the directory, then for each file open it, read its JPEG markers up
 * to the APP1 segment and that segment with pread, close it; with "rename",
 * also rename it (never replacing) to a new name: where the file system
 * cannot rename without replacing (NFS), by a link and an unlink. "parallel"
 * does the reads of "read" from THREADS threads at once (default 16): what the
 * storage can give when many requests are in flight, the yardstick of a cold
 * cache; "parallel-rename" does the same with "rename".
 *
 * usage: floor read|rename|parallel|parallel-rename DIR [THREADS]
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long read_app1(int fd, unsigned char* segment) {
  unsigned char m[4];
  off_t pos = 2;
  if (pread(fd, m, 2, 0) != 2 || m[0] != 0xFF || m[1] != 0xD8)
    return -1;
  for (;;) {
    if (pread(fd, m, 4, pos) != 4 || m[0] != 0xFF)
      return -1;
    const unsigned len = (unsigned)m[2] << 8 | m[3];
    if (m[1] == 0xE1)
      return pread(fd, segment, len, pos + 4);
    if (m[1] == 0xD9 || len < 2)
      return -1;
    pos += 2 + len;
  }
}

/* Renames NAME to a new name, never replacing. */
static void rename_safely(int dfd, const char* name) {
  char target[512];
  snprintf(target, sizeof target, "%s 2001-01-01 00-00-00.jpg", name);
  if (renameat2(dfd, name, dfd, target, RENAME_NOREPLACE) != 0 && errno == EINVAL &&
      linkat(dfd, name, dfd, target, 0) == 0)
    unlinkat(dfd, name, 0);
}

struct shared {
  int dfd;
  char** names;
  size_t count;
  int rename_too;
  atomic_size_t next;
  atomic_long total;
};

static void* read_some(void* arg) {
  struct shared* s = arg;
  unsigned char* segment = malloc(65536);
  for (size_t i; (i = atomic_fetch_add(&s->next, 1)) < s->count;) {
    const int fd = openat(s->dfd, s->names[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      continue;
    atomic_fetch_add(&s->total, read_app1(fd, segment));
    close(fd);
    if (s->rename_too)
      rename_safely(s->dfd, s->names[i]);
  }
  free(segment);
  return NULL;
}

static long read_parallel(int dfd, char** names, size_t count, int threads, int rename_too) {
  struct shared s = {dfd, names, count, rename_too, 0, 0};
  pthread_t t[256];
  if (threads < 1 || threads > 256)
    threads = 16;
  for (int i = 0; i < threads; ++i)
    pthread_create(&t[i], NULL, read_some, &s);
  for (int i = 0; i < threads; ++i)
    pthread_join(t[i], NULL);
  return atomic_load(&s.total);
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4)
    return 2;
  const int parallel = strncmp(argv[1], "parallel", 8) == 0;
  const int rename_too = strcmp(argv[1], "rename") == 0 || strcmp(argv[1], "parallel-rename") == 0;
  static unsigned char segment[65536];
  DIR* d = opendir(argv[2]);
  if (d == NULL)
    return 1;
  const int dfd = dirfd(d);
  char** names = NULL;
  size_t count = 0, cap = 0;
  for (struct dirent* e; (e = readdir(d)) != NULL;) {
    if (e->d_type != DT_REG)
      continue;
    if (count == cap) {
      cap = cap ? cap * 2 : 1024;
      names = realloc(names, cap * sizeof *names);
    }
    names[count++] = strdup(e->d_name);
  }
  long total = 0;
  if (parallel)
    total = read_parallel(dfd, names, count, argc == 4 ? atoi(argv[3]) : 16, rename_too);
  for (size_t i = 0; i < count && !parallel; ++i) {
    const int fd = openat(dfd, names[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      continue;
    total += read_app1(fd, segment);
    close(fd);
    if (rename_too)
      rename_safely(dfd, names[i]);
  }
  for (size_t i = 0; i < count; ++i)
    free(names[i]);
  free(names);
  closedir(d);
  return total == -1 ? 1 : 0; /* keeps the reads observable */
}
