#!/bin/sh
# Job state for snakemake's --cluster-status on SLURM without accounting: prints running, success or
# failed for the job id given. squeue and scontrol know a job until the controller forgets it
# (MinJobAge, 300 s after its end by default), and snakemake asks every few seconds. A job the
# controller no longer knows ended long ago: "success" lets snakemake judge it by its output files.
# When the controller cannot be reached, the job counts as running and is asked about again.
job=$1
state=$(squeue --noheader --jobs="$job" --states=all --format=%T 2>/dev/null | head -n 1)
if [ -z "$state" ]; then
    if answer=$(scontrol show job "$job" 2>&1); then
        state=$(printf '%s\n' "$answer" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -n 1)
    elif printf '%s\n' "$answer" | grep -q "Invalid job id"; then
        state=FORGOTTEN
    fi
fi
case $state in
COMPLETED | FORGOTTEN) echo success ;;
BOOT_FAIL | CANCELLED | DEADLINE | FAILED | NODE_FAIL | OUT_OF_MEMORY | PREEMPTED | REVOKED | TIMEOUT) echo failed ;;
*) echo running ;;
esac
