# KEYFEED <key> [<typed>]: stays resident and answers the next INT 16h key
# read (function 00h or 10h) that finds the BIOS keyboard buffer empty with
# <key>, once; everything else goes on to the BIOS. <typed> is put into the
# BIOS buffer at once, as a key typed ahead, which the reader must discard.
# KEYFEED ? ends with exit code 0 when the fed key was taken, 1 while it
# waits, 2 when no feeder is resident.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        jmp     install

bios_keyboard:
        .long   0
fed_key:
        .word   0
signature:
        .ascii  "KF"
armed:
        .byte   0
keyboard_hook:
        cmpb    $0, %cs:armed
        je      1f
        cmpb    $0x00, %ah
        je      2f
        cmpb    $0x10, %ah
        je      2f
1:      ljmp    *%cs:bios_keyboard
        # Keys in the BIOS buffer (head at 40:1Ah, tail at 40:1Ch) come first.
2:      pushw   %ds
        pushw   %bx
        movw    $0x40, %bx
        movw    %bx, %ds
        movw    0x1A, %bx
        cmpw    0x1C, %bx
        popw    %bx
        popw    %ds
        jne     1b
        movb    $0, %cs:armed
        movw    %cs:fed_key, %ax
        iret

install:
        movw    $0x81, %si
        call    next_character
        cmpb    $'?', %al
        je      query
        xorb    %ah, %ah
        movw    %ax, fed_key
        movb    $1, armed
        call    next_character
        cmpb    $0x0D, %al
        je      3f
        movb    %al, %cl
        xorb    %ch, %ch
        movb    $0x05, %ah
        int     $0x16
3:      movw    $0x3516, %ax
        int     $0x21
        movw    %bx, bios_keyboard
        movw    %es, bios_keyboard + 2
        movw    $0x2516, %ax
        movw    $keyboard_hook, %dx
        int     $0x21
        # Keep the PSP and everything up to here.
        movw    $install + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

query:
        movw    $0x3516, %ax
        int     $0x21
        movb    $2, %al
        cmpw    $0x464B, %es:-3(%bx)
        jne     4f
        movb    %es:-1(%bx), %al
4:      movb    $0x4C, %ah
        int     $0x21

# The next character of the tail after blanks, in AL; SI moves on.
next_character:
        lodsb
        cmpb    $' ', %al
        je      next_character
        ret

        .section .note.GNU-stack, "", @progbits
