#!/usr/bin/env bash
# The workflow on a real one-node SLURM cluster started for the test: munged, slurmctld and slurmd
# run from a slurm.conf for this host written into the test's folder (no system configuration is
# used or changed). The workflow runs through the sbatch profile with --jobs 8; every step but the
# local ones must have run as a SLURM job (the controller's job completion log), and results.tsv and
# pseudocontrols.bed must equal those of a local run byte for byte. The test stops exactly the
# daemons it started, by their process ids.
#
#   run_cluster_test.sh TRIVEXA SOURCE_DIR WORK_DIR
#
# Exits 77 (skipped) when SLURM, munge or a tool of the workflow is not installed.
set -euo pipefail
trivexa=$(realpath "$1")
source_dir=$(realpath "$2")
work=$3

source "$source_dir/tests/analysis/helpers.sh"
need slurmctld slurmd munged sbatch squeue scontrol scancel sinfo snakemake plink1.9 R numpy
export PATH=$PATH:/usr/sbin

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
cd "$work"

# Daemons started here, stopped at the end by these ids; jobs left by a failed run are cancelled
# first, so that no job process outlives the cluster.
pids=()
stop_cluster() {
    if [[ ${SLURM_CONF:-} == "$work/slurm/slurm.conf" ]]; then
        jobs=$(squeue --noheader --format=%i 2>/dev/null || true)
        if [[ -n $jobs ]]; then
            scancel $jobs 2>/dev/null || true
            for _ in $(seq 60); do
                [[ -z $(squeue --noheader --format=%i 2>/dev/null) ]] && break
                sleep 0.5
            done
        fi
    fi
    for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
        kill "${pids[k]}" 2>/dev/null || true
        wait "${pids[k]}" 2>/dev/null || true
    done
}
trap stop_cluster EXIT

# munge: a key of its own, private. munged wants every folder above its socket open to all; --force
# lets it run in a private folder too (a mktemp one), where the test's own user reaches it.
mkdir -p munge/key slurm/state slurm/spool
chmod 755 munge
chmod 700 munge/key
head -c 1024 /dev/urandom >munge/key/munge.key
chmod 600 munge/key/munge.key
munged -F --force --socket="$work/munge/socket" --key-file="$work/munge/key/munge.key" \
    --log-file="$work/munge/munged.log" --pid-file="$work/munge/munged.pid" \
    --seed-file="$work/munge/munged.seed" >munge/munged.out 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -S munge/socket ]] && break; sleep 0.1; done
[[ -S munge/socket ]] || { cat munge/munged.out; fail "munged did not start"; }

host=$(hostname -s)
read -r ctld_port slurmd_port < <(/usr/bin/python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')
cpus=$(nproc)
# Jobs ask for 500 MiB (the config below), so eight fit at once.
cat >slurm/slurm.conf <<CONF
ClusterName=trivexatest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$work/slurm/jobcomp.txt
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
ReturnToService=2
MpiDefault=none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=4000 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm/slurm.conf
slurmctld -D >slurm/slurmctld.out 2>&1 &
pids+=($!)
slurmd -D >slurm/slurmd.out 2>&1 &
pids+=($!)
for _ in $(seq 120); do
    [[ $(sinfo --noheader --format=%t 2>/dev/null) == idle ]] && break
    sleep 0.5
done
[[ $(sinfo --noheader --format=%t 2>/dev/null) == idle ]] ||
    { tail -20 slurm/slurmctld.log slurm/slurmd.log; fail "the SLURM node did not become idle"; }

mkdir data
"$source_dir/analysis/simulate_study.py" data/study >/dev/null
config() {
    printf 'input: %s/data/study\noptions: "-pc3 -xtrio"\noutdir: out\ntrivexa: %s\nmem_mb: 500\nmendel: true\nmerge: true\n' \
        "$work" "$trivexa"
}
mkdir local cluster
config >local/config.yaml
config >cluster/config.yaml
(cd local && snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --configfile config.yaml --quiet \
    >snakemake.out 2>&1) || { cat local/snakemake.out; fail "the local run"; }
(cd cluster && snakemake -s "$source_dir/workflow/Snakefile" --configfile config.yaml \
    --profile "$source_dir/workflow/profiles/slurm-sbatch" --jobs 8 --latency-wait 5 \
    >snakemake.out 2>&1) || { tail -40 cluster/snakemake.out; fail "the run on the cluster"; }

# Every job but the local rules ran on the cluster and completed: by rule, as many as the workflow has.
expected="assoc 3
mendel 1
merge 1
plots 1
pseudocontrols 3
split 3"
ran=$(sed -n 's/.* Name=trivexa-\([a-z]*\) JobState=COMPLETED .*/\1/p' slurm/jobcomp.txt | sort | uniq -c |
    awk '{ print $2, $1 }')
[[ $ran == "$expected" ]] || fail "jobs completed on the cluster, by rule:
$ran
expected:
$expected
$(cat slurm/jobcomp.txt)"
[[ $(ls cluster/slurm-logs | wc -l) == 12 ]] || fail "not one SLURM log per job: $(ls cluster/slurm-logs)"
for file in results.tsv pseudocontrols.bed pseudocontrols.fam; do
    cmp "local/out/$file" "cluster/out/$file" || fail "$file of the cluster run differs from the local run's"
done
echo "PASSED: 12 workflow jobs ran as SLURM jobs; results.tsv and pseudocontrols.bed equal the local run's"
